// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"
#include "FormLoader.h"
#include "UiReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMetaProperty>
#include <QPixmap>
#include <QTemporaryFile>
#include <QTest>
#include <QUiLoader>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

namespace {

// Qt's own loader, building into a given window as the program did before
// it read its descriptions itself: what the reader is measured against.
class Oracle : public QUiLoader {
public:
    explicit Oracle(QWidget* instance) : instance_(instance) { setTranslationEnabled(false); }

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        if (parent || rootTaken_)
            return QUiLoader::createWidget(className, parent, name);
        rootTaken_ = true;
        instance_->setObjectName(name);
        return instance_;
    }

private:
    QWidget* instance_;
    bool rootTaken_ = false;
};

// Qt's own message for malformed XML, in the language the program runs in.
QString XmlError(const QByteArray& description)
{
    QXmlStreamReader xml(description);
    while (!xml.atEnd())
        xml.readNext();
    return xml.errorString();
}

// Whether two property values are the same; icons and pixmaps have no
// equality of their own, so they are the same when their pictures are.
bool Same(const QVariant& a, const QVariant& b)
{
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType() == QMetaType::fromType<QPixmap>())
        return a.value<QPixmap>().toImage() == b.value<QPixmap>().toImage();
    if (a.metaType() == QMetaType::fromType<QIcon>()) {
        const auto one = a.value<QIcon>();
        const auto other = b.value<QIcon>();
        const QList<QSize> sizes = one.availableSizes();
        return sizes == other.availableSizes() && std::ranges::all_of(sizes, [&](QSize size) {
                   return one.pixmap(size).toImage() == other.pixmap(size).toImage();
               });
    }
    return a.metaType().isEqualityComparable() && a == b;
}

QString Shown(const QVariant& value)
{
    QString text;
    QDebug(&text).nospace() << value;
    return text;
}

// Every difference between two widget trees, one line each.
class Differences {
public:
    void Compare(const QWidget* ours, const QWidget* theirs, const QString& path)
    {
        const QMetaObject* meta = ours->metaObject();
        if (QLatin1StringView(meta->className()) != QLatin1StringView(theirs->metaObject()->className())) {
            Add(path, QStringLiteral("class"), QString::fromLatin1(meta->className()),
                QString::fromLatin1(theirs->metaObject()->className()));
            return;
        }
        // Every property Qt declares for the class: geometry, texts, fonts,
        // focus policy, size policy, cursor, palette and the rest.
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QVariant a = property.read(ours);
            const QVariant b = property.read(theirs);
            if (!Same(a, b))
                Add(path, QString::fromLatin1(property.name()), Shown(a), Shown(b));
        }
        // Which font attributes were set, not only what they come to.
        if (ours->font().resolveMask() != theirs->font().resolveMask())
            Add(path, QStringLiteral("font resolve mask"), QString::number(ours->font().resolveMask()),
                QString::number(theirs->font().resolveMask()));
        for (int attribute = 0; attribute < Qt::WA_AttributeCount; ++attribute) {
            const auto which = static_cast<Qt::WidgetAttribute>(attribute);
            if (ours->testAttribute(which) != theirs->testAttribute(which))
                Add(path, QStringLiteral("attribute %1").arg(attribute), Shown(ours->testAttribute(which)),
                    Shown(theirs->testAttribute(which)));
        }
        if (ours->windowFlags() != theirs->windowFlags())
            Add(path, QStringLiteral("window flags"), Shown(int(ours->windowFlags())),
                Shown(int(theirs->windowFlags())));

        QList<QByteArray> dynamic = ours->dynamicPropertyNames();
        QList<QByteArray> theirDynamic = theirs->dynamicPropertyNames();
        std::ranges::sort(dynamic);
        std::ranges::sort(theirDynamic);
        if (dynamic != theirDynamic)
            Add(path, QStringLiteral("dynamic properties"), QString::fromLatin1(dynamic.join(' ')),
                QString::fromLatin1(theirDynamic.join(' ')));
        for (const QByteArray& name : dynamic) {
            const QVariant a = ours->property(name.constData());
            const QVariant b = theirs->property(name.constData());
            if (!Same(a, b))
                Add(path, QString::fromLatin1(name), Shown(a), Shown(b));
        }

        const auto* label = qobject_cast<const QLabel*>(ours);
        const auto* theirLabel = qobject_cast<const QLabel*>(theirs);
        if (label && theirLabel && Name(label->buddy()) != Name(theirLabel->buddy()))
            Add(path, QStringLiteral("buddy"), Name(label->buddy()), Name(theirLabel->buddy()));

        const auto children = ours->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        const auto theirChildren = theirs->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (children.size() != theirChildren.size())
            Add(path, QStringLiteral("children"), QString::number(children.size()),
                QString::number(theirChildren.size()));
        for (qsizetype i = 0; i < std::min(children.size(), theirChildren.size()); ++i)
            Compare(children.at(i), theirChildren.at(i), path + u'/' + children.at(i)->objectName());
    }

    // The whole focus chain, which setTabOrder arranges.
    void CompareTabOrder(QWidget* ours, QWidget* theirs)
    {
        const QString a = FocusChain(ours).join(u' ');
        const QString b = FocusChain(theirs).join(u' ');
        if (a != b)
            Add(ours->objectName(), QStringLiteral("focus chain"), a, b);
    }

    QString Report() const { return lines_.join(u'\n'); }
    bool Empty() const { return lines_.isEmpty(); }

private:
    static QString Name(const QObject* object) { return object ? object->objectName() : QStringLiteral("(none)"); }

    static QStringList FocusChain(QWidget* root)
    {
        QStringList names;
        for (QWidget* widget = root->nextInFocusChain(); widget && widget != root; widget = widget->nextInFocusChain())
            names.append(widget->objectName());
        return names;
    }

    void Add(const QString& path, const QString& what, const QString& ours, const QString& theirs)
    {
        lines_.append(QStringLiteral("%1 %2: reader %3, QUiLoader %4").arg(path, what, ours, theirs));
    }

    QStringList lines_;
};

// One description in a file of its own lines: the XML declaration, <ui>,
// the window element, `inner` on line 4, the ends.
bool XmlReaderRefusesInnerDeclarations()
{
    QXmlStreamReader xml("<a><!DOCTYPE a></a>");
    while (!xml.atEnd())
        xml.readNext();
    return xml.hasError();
}

QByteArray Document(const QByteArray& inner, const QByteArray& rootClass = "QDialog")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n <widget class=\"" + rootClass
           + "\" name=\"Probe\">\n" + inner + "\n </widget>\n</ui>\n";
}

QByteArray Label(const QByteArray& properties)
{
    return R"(<widget class="QLabel" name="Label1">)" + properties + "</widget>";
}

QByteArray Property(const QByteArray& name, const QByteArray& value)
{
    return "<property name=\"" + name + "\">" + value + "</property>";
}

// Builds `description` into `window` with QUiLoader; whether it did.
bool LoadWithQUiLoader(QWidget* window, QIODevice& description)
{
    // No plugin path: QUiLoader would load every Designer plugin installed.
    const QStringList paths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    Oracle oracle(window);
    QCoreApplication::setLibraryPaths(paths);
    return oracle.load(&description) == window;
}

QString ReadError(const QByteArray& description)
{
    QDialog root;
    QBuffer buffer;
    buffer.setData(description);
    buffer.open(QIODevice::ReadOnly);
    try {
        ReadForm(&root, buffer, QStringLiteral("probe.ui"));
    } catch (const FormDescriptionError& error) {
        return QString::fromStdString(error.what());
    }
    return {};
}

// Reads the bytes, as the program reads its stored descriptions, into
// `root`; the error, if any.
QString ReadInto(QWidget* root, const QByteArray& description)
{
    try {
        ReadForm(root, description, QStringLiteral("probe.ui"));
    } catch (const FormDescriptionError& error) {
        return QString::fromStdString(error.what());
    }
    return {};
}

QString ReadErrorFromBytes(const QByteArray& description)
{
    QDialog root;
    return ReadInto(&root, description);
}

} // namespace

// The reader against QUiLoader on the program's descriptions and a fuller
// one as Qt Designer writes them; the descriptions it refuses.
class UiReaderTest : public QObject {
    Q_OBJECT

private slots:
    void buildsWhatQUiLoaderBuilds_data()
    {
        QTest::addColumn<QString>("file");
        // What QUiLoader reads: the same description as Qt 6.4's Designer
        // writes it, whose QUiLoader reads no other.
        QTest::addColumn<QString>("loaderFile");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("TFORM1") << ":/forms/TFORM1.ui"
                                << ":/forms/TFORM1.ui" << false;
        QTest::newRow("TFORM2") << ":/forms/TFORM2.ui"
                                << ":/forms/TFORM2.ui" << true;
        QTest::newRow("Designer's usual properties") << ":/tests/designer.ui"
                                                     << ":/tests/designer.ui" << true;
        QTest::newRow("the same from Designer 6.6") << ":/tests/designer-6.6.ui"
                                                    << ":/tests/designer.ui" << true;
    }

    void buildsWhatQUiLoaderBuilds()
    {
        QFETCH(QString, file);
        QFETCH(QString, loaderFile);
        QFETCH(bool, dialog);
        const auto make = [dialog]() -> std::unique_ptr<QWidget> {
            return dialog ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
        };
        const std::unique_ptr<QWidget> ours = make();
        const std::unique_ptr<QWidget> theirs = make();

        QFile description(file);
        QVERIFY(description.open(QIODevice::ReadOnly));
        try {
            ReadForm(ours.get(), description, file);
        } catch (const FormDescriptionError& error) {
            QFAIL(error.what());
        }
        QFile loaderDescription(loaderFile);
        QVERIFY(loaderDescription.open(QIODevice::ReadOnly));
        QVERIFY(LoadWithQUiLoader(theirs.get(), loaderDescription));

        // Not an empty comparison: the description's controls are there.
        QVERIFY(ours->findChildren<QWidget*>().size() >= 5);
        Differences differences;
        differences.Compare(ours.get(), theirs.get(), ours->objectName());
        differences.CompareTabOrder(ours.get(), theirs.get());
        QVERIFY2(differences.Empty(), qPrintable(differences.Report()));
    }

    // Values as Designer writes them, before Qt 6.6 and since, and what
    // hand-edited descriptions hold, against QUiLoader.
    void readsWhatQUiLoaderReads_data()
    {
        QTest::addColumn<QByteArray>("description");
        // What QUiLoader reads, where it differs: the value as Qt 6.4's
        // Designer writes it.
        QTest::addColumn<QByteArray>("loaderReads");
        const auto textFormat = [](const QByteArray& value) {
            return Document(Label(Property("textFormat", "<enum>" + value + "</enum>")));
        };
        const auto alignment = [](const QByteArray& value) {
            return Document(Label(Property("alignment", "<set>" + value + "</set>")));
        };
        QTest::newRow("qualified enumeration value")
            << textFormat("Qt::TextFormat::PlainText") << textFormat("Qt::PlainText");
        QTest::newRow("enumeration value without a scope") << textFormat("PlainText") << QByteArray();
        QTest::newRow("qualified set") << alignment("Qt::AlignmentFlag::AlignLeft|Qt::AlignmentFlag::AlignTop")
                                       << alignment("Qt::AlignLeft|Qt::AlignTop");
        QTest::newRow("set before Designer 6.6") << alignment("Qt::AlignLeft|Qt::AlignTop") << QByteArray();
        QTest::newRow("qualified set with spaces")
            << alignment("Qt::AlignmentFlag::AlignLeft | Qt::AlignmentFlag::AlignTop")
            << alignment("Qt::AlignLeft|Qt::AlignTop");
        // What Designer does not write, but a hand-edited description may hold.
        QTest::newRow("comment inside an element")
            << Document(Label("<!-- for the translators -->" + Property("text", "<string>Alsó</string>")))
            << QByteArray();
        QTest::newRow("comment inside a text")
            << Document(Label(Property("text", "<string>Al<!-- lower -->só</string>"))) << QByteArray();
        QTest::newRow("comment after the end") << Document(Label({})) + "<!-- end -->\n" << QByteArray();
        QTest::newRow("number with a plus sign")
            << Document(Label(Property("margin", "<number>+7</number>"))) << QByteArray();
        QTest::newRow("antialiased font")
            << Document(Label(Property("font", "<font><antialiasing>true</antialiasing></font>"))) << QByteArray();
    }

    void readsWhatQUiLoaderReads()
    {
        QFETCH(QByteArray, description);
        QFETCH(QByteArray, loaderReads);
        QDialog ours;
        const QString error = ReadInto(&ours, description);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QDialog theirs;
        QBuffer buffer(loaderReads.isNull() ? &description : &loaderReads);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(LoadWithQUiLoader(&theirs, buffer));
        Differences differences;
        differences.Compare(&ours, &theirs, ours.objectName());
        QVERIFY2(differences.Empty(), qPrintable(differences.Report()));
    }

    void refusesWhatItDoesNotKnow_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("says");

        QByteArray truncated = Document(Label(Property("text", "<string>Alsó</string>")));
        truncated.truncate(truncated.indexOf("Al") + 2);
        // Malformed XML: the XML parser's own message (the program's
        // language; here Hungarian) at the place where it stopped.
        QTest::newRow("truncated") << truncated << 4 << "<string>" << XmlError(truncated);
        const QByteArray mismatched = Document(R"(<widget class="QLabel" name="Label1"></widgt>)");
        QTest::newRow("mismatched tags") << mismatched << 4 << R"(<widget class="QLabel" name="Label1">)"
                                         << XmlError(mismatched);
        QTest::newRow("not a description") << QByteArray("<form/>") << 1 << "<form>"
                                           << "not a Qt Designer description";
        QTest::newRow("other version") << QByteArray(R"(<ui version="3.3"/>)") << 1 << "<ui>"
                                       << "version";
        QTest::newRow("unknown class") << Document(R"(<widget class="QComboBox" name="Box1"/>)") << 4
                                       << R"(<widget class="QComboBox" name="Box1">)"
                                       << "QComboBox is not a control class";
        QTest::newRow("a dialog inside") << Document(R"(<widget class="QDialog" name="Inner"/>)") << 4
                                         << R"(<widget class="QDialog" name="Inner">)"
                                         << "QDialog is not a control class";
        QTest::newRow("wrong window class")
            << Document({}, "QMainWindow") << 3 << R"(<widget class="QMainWindow" name="Probe">)"
            << "the description is for a QMainWindow, not a QDialog";
        QTest::newRow("unknown property")
            << Document(Label(Property("colour", "<string>red</string>"))) << 4 << R"(<property name="colour">)"
            << "QLabel has no property colour";
        QTest::newRow("read-only property") << Document(Label(Property("hasSelectedText", "<bool>true</bool>"))) << 4
                                            << R"(<property name="hasSelectedText">)"
                                            << "cannot be set";
        QTest::newRow("dynamic name of a property")
            << Document(Label(R"(<property name="text" stdset="0"><string>x</string></property>)")) << 4
            << R"(<property name="text">)"
            << "not a dynamic one";
        QTest::newRow("unknown value type")
            << Document(Property("windowOpacity", "<double>0.5</double>")) << 4 << "<double>"
            << "a type this program does not read";
        QTest::newRow("value of the wrong type")
            << Document(Label(Property("geometry", "<string>wide</string>"))) << 4 << "<string>"
            << "takes no QString";
        QTest::newRow("enumeration value unknown")
            << Document(Label(Property("textFormat", "<enum>Qt::Fancy</enum>"))) << 4 << "<enum>"
            << "not a value of Qt::TextFormat";
        // The scope of a qualified value is its property's enumeration.
        QTest::newRow("value of another enumeration")
            << Document(Label(Property("textFormat", "<enum>Qt::AlignmentFlag::PlainText</enum>"))) << 4 << "<enum>"
            << "\"Qt::AlignmentFlag::PlainText\" is not a value of Qt::TextFormat";
        QTest::newRow("value of no enumeration")
            << Document(Label(Property("textFormat", "<enum>Qt::WrongEnum::PlainText</enum>"))) << 4 << "<enum>"
            << "\"Qt::WrongEnum::PlainText\" is not a value of Qt::TextFormat";
        QTest::newRow("set for an enumeration")
            << Document(Label(Property("textFormat", "<set>Qt::PlainText</set>"))) << 4 << "<set>"
            << "not a set";
        QTest::newRow("layout") << Document(R"(<layout class="QVBoxLayout" name="verticalLayout"/>)") << 4
                                << R"(<layout class="QVBoxLayout" name="verticalLayout">)"
                                << "not read by this program";
        QTest::newRow("connection") << QByteArray(R"(<ui version="4.0"><widget class="QDialog" name="P"/><connections>)"
                                                  R"(<connection><sender>P</sender></connection></connections></ui>)")
                                    << 1 << "<connection>"
                                    << "not read";
        QTest::newRow("element of a namespace")
            << Document(R"(<q:widget xmlns:q="urn:q" class="QLabel" name="Label1"/>)") << 4
            << R"(<widget class="QDialog" name="Probe">)"
            << "XML namespace urn:q";
        QTest::newRow("unknown attribute") << Document(R"(<widget class="QLabel" name="Label1" hidden="true"/>)") << 4
                                           << R"(<widget class="QLabel" name="Label1">)"
                                           << "unknown attribute hidden";
        QTest::newRow("number too large") << Document(R"(<property name="Left" stdset="0"><number>2147483648)"
                                                      R"(</number></property>)")
                                          << 4 << "<number>"
                                          << "not a whole number from -2147483648 to 2147483647";
        QTest::newRow("number not a number")
            << Document(R"(<property name="Left" stdset="0"><number>12px</number></property>)") << 4 << "<number>"
            << "not a whole number";
        QTest::newRow("width beyond Qt's widget size")
            << Document(Label(Property("geometry", "<rect><x>0</x><y>0</y><width>16777216"
                                                   "</width><height>9</height></rect>")))
            << 4 << "<width>"
            << "not a whole number from 0 to 16777215";
        QTest::newRow("negative height") << Document(
            Label(Property("geometry", "<rect><x>0</x><y>0</y><width>9</width><height>-1</height></rect>")))
                                         << 4 << "<height>"
                                         << "not a whole number from 0 to 16777215";
        QTest::newRow("rectangle without a part")
            << Document(Label(Property("geometry", "<rect><x>0</x><y>0</y><width>9</width></rect>"))) << 4 << "<rect>"
            << "needs";
        QTest::newRow("negative point size")
            << Document(Property("font", "<font><pointsize>-8</pointsize></font>")) << 4 << "<pointsize>"
            << "not a whole number from 1";
        QTest::newRow("bool neither") << Document(Property("enabled", "<bool>yes</bool>")) << 4 << "<bool>"
                                      << "neither true nor false";
        QByteArray deep;
        for (int i = 0; i < 40; ++i)
            deep += QByteArray(R"(<widget class="QWidget" name="w@">)").replace("@", QByteArray::number(i));
        for (int i = 0; i < 40; ++i)
            deep += "</widget>";
        QTest::newRow("deep nesting") << Document(deep) << 4 << R"(<widget class="QWidget" name="w32">)"
                                      << "nested deeper than 32";
        QTest::newRow("entity declared") << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE ui [<!ENTITY big "
                                                       "\"xxxxxxxxxxxxxxxxxxxx\">]>\n<ui version=\"4.0\"/>")
                                         << 2 << "the document"
                                         << "document type declaration";
        QTest::newRow("external entity") << QByteArray(
            R"(<!DOCTYPE ui [<!ENTITY pw SYSTEM "file:/etc/passwd">]><ui version="4.0"/>)")
                                         << 1 << "the document"
                                         << "document type declaration";
        // The only way to an entity QXmlStreamReader leaves unresolved: a
        // declaration, which it took inside an element too until Qt's fix of
        // CVE-2023-38197 (Qt 6.5's patch releases; Qt 6.4 as Debian 12 has
        // it), and refuses itself since ("Unexpected token type DTD in Body").
        QTest::newRow("entity of a declaration inside")
            << Document(R"(<!DOCTYPE ui SYSTEM "ui.dtd">)" + Label(Property("text", "<string>&pw;</string>"))) << 4
            << R"(<widget class="QDialog" name="Probe">)"
            << (XmlReaderRefusesInnerDeclarations() ? "DTD" : "a document type declaration");
        QTest::newRow("undeclared entity")
            << Document(Label(Property("text", "<string>&pw;</string>"))) << 4 << "<string>"
            << "pw";
        QTest::newRow("processing instruction")
            << Document("<?render fast?>") << 4 << R"(<widget class="QDialog" name="Probe">)"
            << "processing instruction";
        QTest::newRow("stray text") << Document("hello" + Label({})) << 4 << R"(<widget class="QDialog" name="Probe">)"
                                    << "the text \"hello\"";
        QTest::newRow("two widgets of one name")
            << Document(Label({}) + "\n" + Label({})) << 5 << R"(<widget class="QLabel" name="Label1">)"
            << "a second widget named Label1";
        QTest::newRow("tab stop of no control") << QByteArray(R"(<ui version="4.0"><widget class="QDialog" name="P"/>)"
                                                              "\n<tabstops><tabstop>Edit9</tabstop></tabstops></ui>")
                                                << 2 << "<tabstop>"
                                                << "\"Edit9\" is no control";
        QTest::newRow("buddy of no control")
            << Document(Label(Property("buddy", "<cstring>Edit9</cstring>"))) << 4 << "<cstring>"
            << "the buddy Edit9 is no control";
        QTest::newRow("two values") << Document(Property("enabled", "<bool>true</bool><bool>false</bool>")) << 4
                                    << "<bool>"
                                    << "a second value";

        // The description's own elements.
        QTest::newRow("description of a namespace") << QByteArray(R"(<ui xmlns="urn:q" version="4.0"/>)") << 1 << "<ui>"
                                                    << "not a Qt Designer description";
        QTest::newRow("two class names") << QByteArray(R"(<ui version="4.0"><class>A</class><class>B</class></ui>)")
                                         << 1 << "<class>"
                                         << "a second one";
        QTest::newRow("no window") << QByteArray(R"(<ui version="4.0"><class>A</class></ui>)") << 1 << "the document"
                                   << "no <widget>";
        QTest::newRow("tab stops before the window")
            << QByteArray(R"(<ui version="4.0"><tabstops/><widget class="QDialog" name="P"/></ui>)") << 1
            << "<tabstops>"
            << "before the window's <widget>";
        QTest::newRow("layout defaults") << QByteArray(R"(<ui version="4.0"><widget class="QDialog" name="P"/>)"
                                                       R"(<layoutdefault spacing="6" margin="11"/></ui>)")
                                         << 1 << "<layoutdefault>"
                                         << "not read by this program";
        QTest::newRow("processing instruction after the end") << Document({}) + "<?render fast?>" << 7 << "the document"
                                                              << "the processing instruction <?render?>";
        QTest::newRow("element inside a text")
            << Document(Label(Property("text", "<string>a<b>c</b></string>"))) << 4 << "<string>"
            << "the element <b> inside a text";

        // Widgets and properties.
        QTest::newRow("widget without a name")
            << Document(R"(<widget class="QLabel"/>)") << 4 << R"(<widget class="QLabel">)"
            << "no name attribute";
        QTest::newRow("native false") << Document(R"(<widget class="QWidget" name="Box1" native="false"/>)") << 4
                                      << R"(<widget class="QWidget" name="Box1">)"
                                      << R"(native "false", not "true")";
        QTest::newRow("window of no window class")
            << Document({}, "QObject") << 3 << R"(<widget class="QObject" name="Probe">)"
            << "QObject is not a window class this program builds";
        QTest::newRow("stdset other than 0")
            << Document(R"(<property name="Left" stdset="1"><number>1</number></property>)") << 4
            << R"(<property name="Left">)"
            << R"(stdset "1"; only "0", a dynamic property, is read)";
        // Named at the element the property is in, its end read.
        QTest::newRow("property without a value")
            << Document(Label(Property("text", {}))) << 4 << R"(<widget class="QLabel" name="Label1">)"
            << "no value";
        QTest::newRow("buddy as a string")
            << Document(Label(Property("buddy", "<string>Edit1</string>"))) << 4 << "<string>"
            << "a buddy is a <cstring>";
        QTest::newRow("buddy the window itself")
            << Document(Label(Property("buddy", "<cstring>Probe</cstring>"))) << 4 << "<cstring>"
            << "the buddy Probe is no control of the window";
        QTest::newRow("window geometry as a size")
            << Document(Property("geometry", "<size><width>9</width><height>9</height></size>")) << 4 << "<size>"
            << "the geometry is a <rect>";
        QTest::newRow("enumeration for a text")
            << Document(Label(Property("text", "<enum>Qt::PlainText</enum>"))) << 4 << "<enum>"
            << "the property is not an enumeration";
        QTest::newRow("enumeration as a dynamic property")
            << Document(R"(<property name="Kind" stdset="0"><enum>Qt::PlainText</enum></property>)") << 4 << "<enum>"
            << "the property is not an enumeration";

        // Numbers: decimal digits after an optional sign.
        const auto number = [](const QByteArray& text) {
            return Document(R"(<property name="Left" stdset="0"><number>)" + text + "</number></property>");
        };
        const QString notANumber = QStringLiteral("\"%1\" is not a whole number from -2147483648 to 2147483647");
        QTest::newRow("empty number") << number({}) << 4 << "<number>" << notANumber.arg(QString());
        QTest::newRow("sign alone") << number("-") << 4 << "<number>" << notANumber.arg(u"-");
        QTest::newRow("decimal fraction") << number("1.5") << 4 << "<number>" << notANumber.arg(u"1.5");
        // Past what a 64-bit sum of digits holds.
        QTest::newRow("twenty digits") << number("99999999999999999999") << 4 << "<number>"
                                       << notANumber.arg(u"99999999999999999999");

        // The parts of compound values.
        const auto labelValue = [](const QByteArray& property, const QByteArray& value) {
            return Document(Label(Property(property, value)));
        };
        QTest::newRow("not a part of a rectangle") << labelValue("geometry", "<rect><z>0</z></rect>") << 4 << "<z>"
                                                   << "not a part of a rectangle";
        QTest::newRow("rectangle part twice") << labelValue("geometry", "<rect><x>0</x><x>1</x></rect>") << 4 << "<x>"
                                              << "a second one";
        QTest::newRow("not a part of a size")
            << labelValue("minimumSize", "<size><depth>1</depth></size>") << 4 << "<depth>"
            << "not a part of a size";
        QTest::newRow("size part twice") << labelValue("minimumSize", "<size><width>1</width><width>2</width></size>")
                                         << 4 << "<width>"
                                         << "a second one";
        QTest::newRow("size without a width")
            << labelValue("minimumSize", "<size><height>1</height></size>") << 4 << "<size>"
            << "a size needs <width> and <height>";
        QTest::newRow("size without a height")
            << labelValue("minimumSize", "<size><width>1</width></size>") << 4 << "<size>"
            << "a size needs <width> and <height>";
        QTest::newRow("font attribute twice")
            << labelValue("font", "<font><bold>true</bold><bold>false</bold></font>") << 4 << "<bold>"
            << "a second one";
        QTest::newRow("font without a family name")
            << labelValue("font", "<font><family></family></font>") << 4 << "<family>"
            << "no family name";
        // As Designer wrote a font's weight up to Qt 5.
        QTest::newRow("font weight") << labelValue("font", "<font><weight>75</weight></font>") << 4 << "<weight>"
                                     << "not a font attribute this program reads";
        const auto sizePolicy = [&labelValue](const QByteArray& parts) {
            return labelValue("sizePolicy",
                              R"(<sizepolicy hsizetype="Fixed" vsizetype="Fixed">)" + parts + "</sizepolicy>");
        };
        QTest::newRow("not a part of a size policy") << sizePolicy("<stretch>1</stretch>") << 4 << "<stretch>"
                                                     << "not a part of a size policy";
        QTest::newRow("stretch twice") << sizePolicy("<horstretch>1</horstretch><horstretch>2</horstretch>") << 4
                                       << "<horstretch>"
                                       << "a second one";

        // Tab stops.
        const auto tabStops = [](const QByteArray& stops) {
            return QByteArray(R"(<ui version="4.0"><widget class="QDialog" name="P">)"
                              R"(<widget class="QLabel" name="Label1"/></widget><tabstops>)")
                   + stops + "</tabstops></ui>";
        };
        QTest::newRow("not a tab stop") << tabStops("<stop>Label1</stop>") << 1 << "<stop>"
                                        << "not a tab stop";
        QTest::newRow("tab stop twice") << tabStops("<tabstop>Label1</tabstop><tabstop>Label1</tabstop>") << 1
                                        << "<tabstop>"
                                        << "Label1 a second time";
        QTest::newRow("tab stop the window itself") << tabStops("<tabstop>P</tabstop>") << 1 << "<tabstop>"
                                                    << "\"P\" is no control of the window";
    }

    void refusesWhatItDoesNotKnow()
    {
        QFETCH(QByteArray, description);
        QFETCH(int, line);
        QFETCH(QString, element);
        QFETCH(QString, says);
        const QString error = ReadError(description);
        const QString place = QStringLiteral("probe.ui:%1: %2: ").arg(line).arg(element);
        QVERIFY2(error.startsWith(place), qPrintable(error));
        QVERIFY2(error.contains(says), qPrintable(error));
        QCOMPARE(ReadErrorFromBytes(description), error);
    }

    void loadFormNamesTheFile()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(Document(Label(Property("colour", "<string>red</string>"))));
        file.close();
        QDialog form;
        QString error;
        try {
            (void)LoadForm(&form, file.fileName());
        } catch (const FormDescriptionError& raised) {
            error = QString::fromStdString(raised.what());
        }
        QCOMPARE(error, QStringLiteral("QDialog: cannot build the window: %1:4: <property name=\"colour\">: QLabel has "
                                       "no property colour")
                            .arg(file.fileName()));
    }
};

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    UiReaderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ui_reader_test.moc"
