// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "UiReader.h"

#include <QByteArray>
#include <QCursor>
#include <QFont>
#include <QHash>
#include <QIODevice>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPushButton>
#include <QRect>
#include <QSizePolicy>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <QXmlStreamReader>

#include <array>
#include <climits>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Far deeper than a window needs; a hostile description cannot exhaust the
// stack, nor Qt's own recursion over the widget tree.
constexpr int kMaxWidgetDepth = 32;

// Qt clamps widget sizes to QWIDGETSIZE_MAX; within it, x + width cannot
// overflow.
constexpr int kMaxExtent = QWIDGETSIZE_MAX;

// The most a size policy's stretch factor holds.
constexpr int kMaxStretch = 255;

using Names = std::initializer_list<const char*>;

// An open element, as errors name it: <widget class="QLabel" name="Label1">.
// Kept in parts; joined only for an error.
struct Element {
    QString tag;
    QString className;
    QString name;

    QString Shown() const
    {
        QString shown = u'<' + tag;
        if (!className.isNull())
            shown += QStringLiteral(" class=\"%1\"").arg(className);
        if (!name.isNull())
            shown += QStringLiteral(" name=\"%1\"").arg(name);
        return shown + u'>';
    }
};

// What a label's buddy names, set once every control exists.
struct Buddy {
    QLabel* label;
    QString name;
    Element element;
    qint64 line;
};

class Reader {
public:
    Reader(QWidget* root, QIODevice& device, const QString& name) : root_(root), xml_(&device), name_(name) {}
    Reader(QWidget* root, const QByteArray& bytes, const QString& name) : root_(root), xml_(bytes), name_(name) {}

    void Read();

private:
    [[noreturn]] void Fail(const QString& what) const;
    [[noreturn]] void Fail(qint64 line, const QString& element, const QString& what) const;
    [[noreturn]] void FailToken();

    // Moves to the next child element of the open element and opens it;
    // false at the open element's end, which closes it.
    bool NextChild();
    // The text of the open element, which has no child elements; the
    // element stays open (for errors to name it) until Close().
    QString Text();
    void Close() { open_.pop_back(); }
    // The open element is empty.
    void ReadEmpty();
    void CheckAttributes(Names allowed) const;
    QString Attribute(const char* name) const;
    QString RequiredAttribute(const char* name) const;

    int Number(int low, int high);
    bool Bool();
    int EnumKey(const QMetaEnum& meta, const QString& text) const;

    void ReadUi();
    void ReadWidget(QWidget* parent, int depth);
    void ReadProperty(QWidget* widget);
    QVariant ReadValue(const QMetaProperty* property);
    QRect ReadRect();
    QSize ReadSize();
    QFont ReadFont();
    QSizePolicy ReadSizePolicy();
    void ReadTabStops();

    QWidget* root_;
    QXmlStreamReader xml_;
    const QString& name_;
    // The open elements, as errors name them.
    std::vector<Element> open_;
    QHash<QString, QWidget*> controls_;
    std::vector<Buddy> buddies_;
};

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void Reader::Fail(const QString& what) const
{
    Fail(xml_.lineNumber(), open_.empty() ? QStringLiteral("the document") : open_.back().Shown(), what);
}

void Reader::Fail(qint64 line, const QString& element, const QString& what) const
{
    throw FormDescriptionError(QStringLiteral("%1:%2: %3: %4").arg(name_).arg(line).arg(element, what).toStdString());
}

// The token just read has no place in a description. The callers take every
// other token QXmlStreamReader gives but malformed XML; it reports an entity
// it cannot resolve only after a document type declaration, refused here
// first wherever it stands.
void Reader::FailToken()
{
    switch (xml_.tokenType()) {
    case QXmlStreamReader::DTD:
        Fail(QStringLiteral("a document type declaration"));
    case QXmlStreamReader::ProcessingInstruction:
        Fail(QStringLiteral("the processing instruction <?%1?>").arg(xml_.processingInstructionTarget()));
    case QXmlStreamReader::Characters:
        Fail(QStringLiteral("the text %1 where an element belongs").arg(Quoted(xml_.text().toString().trimmed())));
    default: // QXmlStreamReader::Invalid
        Fail(xml_.errorString());
    }
}

bool Reader::NextChild()
{
    for (;;) {
        switch (xml_.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (!xml_.namespaceUri().isEmpty())
                Fail(QStringLiteral("the element %1 of the XML namespace %2")
                         .arg(xml_.qualifiedName(), xml_.namespaceUri()));
            Element element{.tag = xml_.name().toString(), .className = {}, .name = {}};
            const QXmlStreamAttributes attributes = xml_.attributes();
            if (!attributes.isEmpty()) {
                if (attributes.hasAttribute(QLatin1StringView("class")))
                    element.className = attributes.value(QLatin1StringView("class")).toString();
                if (attributes.hasAttribute(QLatin1StringView("name")))
                    element.name = attributes.value(QLatin1StringView("name")).toString();
            }
            open_.push_back(std::move(element));
            return true;
        }
        case QXmlStreamReader::EndElement:
            open_.pop_back();
            return false;
        case QXmlStreamReader::Comment:
            break;
        case QXmlStreamReader::Characters:
            if (!xml_.isWhitespace())
                FailToken();
            break;
        default:
            FailToken();
        }
    }
}

QString Reader::Text()
{
    QString text;
    for (;;) {
        switch (xml_.readNext()) {
        case QXmlStreamReader::Characters:
            text += xml_.text();
            break;
        case QXmlStreamReader::Comment:
            break;
        case QXmlStreamReader::EndElement:
            return text;
        case QXmlStreamReader::StartElement:
            Fail(QStringLiteral("the element <%1> inside a text").arg(xml_.name()));
        default:
            FailToken();
        }
    }
}

void Reader::ReadEmpty()
{
    if (NextChild())
        Fail(QStringLiteral("not read by this program"));
}

void Reader::CheckAttributes(Names allowed) const
{
    // Const: a loop over a mutable copy would detach it, copying every attribute.
    const QXmlStreamAttributes attributes = xml_.attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
        bool known = false;
        for (const char* name : allowed)
            known = known || attribute.qualifiedName() == QLatin1StringView(name);
        if (!known)
            Fail(QStringLiteral("unknown attribute %1").arg(attribute.qualifiedName()));
    }
}

QString Reader::Attribute(const char* name) const
{
    return xml_.attributes().value(QLatin1StringView(name)).toString();
}

QString Reader::RequiredAttribute(const char* name) const
{
    QString value = Attribute(name);
    if (value.isEmpty())
        Fail(QStringLiteral("no %1 attribute").arg(QLatin1StringView(name)));
    return value;
}

int Reader::Number(int low, int high)
{
    const QString text = Text();
    // Decimal digits after an optional sign, as Designer writes numbers.
    bool ok = !text.isEmpty();
    qint64 value = 0;
    const qsizetype first = ok && (text.front() == u'-' || text.front() == u'+') ? 1 : 0;
    ok = ok && text.size() > first;
    for (qsizetype i = first; ok && i < text.size(); ++i) {
        const char16_t digit = text.at(i).unicode();
        ok = digit >= u'0' && digit <= u'9';
        value = value * 10 + (digit - u'0');
        ok = ok && value <= qint64{INT_MAX} + 1;
    }
    if (first == 1 && text.front() == u'-')
        value = -value;
    if (!ok || value < low || value > high)
        Fail(QStringLiteral("%1 is not a whole number from %2 to %3").arg(Quoted(text)).arg(low).arg(high));
    return static_cast<int>(value);
}

bool Reader::Bool()
{
    const QString text = Text();
    if (text == QLatin1StringView("true"))
        return true;
    if (text != QLatin1StringView("false"))
        Fail(QStringLiteral("%1 is neither true nor false").arg(Quoted(text)));
    return false;
}

int Reader::EnumKey(const QMetaEnum& meta, const QString& text) const
{
    // Designer from Qt 6.6 on names the enumeration too, as in
    // Qt::AlignmentFlag::AlignLeft; Qt 6.4's QMetaEnum reads Qt::AlignLeft
    // and AlignLeft only. The name goes where it is the value's own
    // enumeration; any other is left for QMetaEnum to refuse.
    const QString scope = QLatin1StringView(meta.scope()) + QLatin1StringView("::");
    const QString qualified = scope + QLatin1StringView(meta.enumName()) + QLatin1StringView("::");
    QStringList keys = text.split(u'|');
    for (QString& key : keys) {
        // QMetaEnum allows space around each value of a set.
        if (QStringView(key).trimmed().startsWith(qualified))
            key.remove(key.indexOf(qualified) + scope.size(), qualified.size() - scope.size());
    }
    bool ok = false;
    const QByteArray joined = keys.join(u'|').toUtf8();
    const int value =
        meta.isFlag() ? meta.keysToValue(joined.constData(), &ok) : meta.keyToValue(joined.constData(), &ok);
    if (!ok)
        Fail(QStringLiteral("%1 is not a value of %2::%3")
                 .arg(Quoted(text), QLatin1StringView(meta.scope()), QLatin1StringView(meta.enumName())));
    return value;
}

void Reader::Read()
{
    // Up to the root element: the XML declaration and comments only.
    // QXmlStreamReader reports no space outside the root element, and other
    // text there as malformed XML.
    for (;;) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token == QXmlStreamReader::StartElement)
            break;
        if (token != QXmlStreamReader::StartDocument && token != QXmlStreamReader::Comment)
            FailToken();
    }
    open_.push_back({xml_.name().toString(), {}, {}});
    if (xml_.name() != QLatin1StringView("ui") || !xml_.namespaceUri().isEmpty())
        Fail(QStringLiteral("not a Qt Designer description"));
    CheckAttributes({"version"});
    if (Attribute("version") != QLatin1StringView("4.0"))
        Fail(QStringLiteral("version %1, not 4.0").arg(Quoted(Attribute("version"))));
    ReadUi();

    for (;;) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token != QXmlStreamReader::Comment)
            FailToken();
    }

    for (const Buddy& buddy : buddies_) {
        QWidget* control = controls_.value(buddy.name);
        if (!control || control == root_)
            Fail(buddy.line, buddy.element.Shown(),
                 QStringLiteral("the buddy %1 is no control of the window").arg(buddy.name));
        buddy.label->setBuddy(control);
    }
}

void Reader::ReadUi()
{
    bool haveClass = false;
    bool haveWidget = false;
    bool haveTabStops = false;
    bool haveResources = false;
    bool haveConnections = false;
    const auto once = [this](bool& seen) {
        if (seen)
            Fail(QStringLiteral("a second one"));
        seen = true;
    };
    while (NextChild()) {
        const QStringView element = xml_.name();
        if (element == QLatin1StringView("class")) {
            once(haveClass);
            CheckAttributes({});
            // The name of the class uic would generate; this program's
            // window class is the one the description is built into.
            (void)Text();
            Close();
        } else if (element == QLatin1StringView("widget")) {
            once(haveWidget);
            ReadWidget(nullptr, 0);
        } else if (element == QLatin1StringView("tabstops")) {
            once(haveTabStops);
            if (!haveWidget)
                Fail(QStringLiteral("before the window's <widget>"));
            ReadTabStops();
        } else if (element == QLatin1StringView("resources")) {
            once(haveResources);
            CheckAttributes({});
            ReadEmpty();
        } else if (element == QLatin1StringView("connections")) {
            once(haveConnections);
            CheckAttributes({});
            ReadEmpty();
        } else {
            Fail(QStringLiteral("not read by this program"));
        }
    }
    if (!haveWidget)
        Fail(QStringLiteral("no <widget>"));
}

// The controls this program builds; the window itself is the given one.
QWidget* CreateControl(const QString& className, QWidget* parent)
{
    if (className == QLatin1StringView("QLabel"))
        return new QLabel(parent);
    if (className == QLatin1StringView("QPushButton"))
        return new QPushButton(parent);
    if (className == QLatin1StringView("QLineEdit"))
        return new QLineEdit(parent);
    if (className == QLatin1StringView("QWidget"))
        return new QWidget(parent);
    return nullptr;
}

void Reader::ReadWidget(QWidget* parent, int depth)
{
    if (depth > kMaxWidgetDepth)
        Fail(QStringLiteral("widgets nested deeper than %1").arg(kMaxWidgetDepth));
    // native="true": Designer's mark of a plain QWidget, as opposed to the
    // stand-in it draws for a layout; without layouts there is nothing to tell apart.
    CheckAttributes({"class", "name", "native"});
    const QString className = RequiredAttribute("class");
    const QString name = RequiredAttribute("name");
    if (xml_.attributes().hasAttribute(QLatin1StringView("native")) && Attribute("native") != QLatin1StringView("true"))
        Fail(QStringLiteral("native %1, not \"true\"").arg(Quoted(Attribute("native"))));
    if (controls_.contains(name))
        Fail(QStringLiteral("a second widget named %1").arg(name));

    QWidget* widget = nullptr;
    if (!parent) {
        if (!root_->inherits(className.toUtf8().constData()))
            Fail(QStringLiteral("the description is for a %1, not a %2")
                     .arg(className, QLatin1StringView(root_->metaObject()->className())));
        if (className != QLatin1StringView("QWidget") && className != QLatin1StringView("QDialog"))
            Fail(QStringLiteral("%1 is not a window class this program builds").arg(className));
        widget = root_;
    } else {
        widget = CreateControl(className, parent);
        if (!widget)
            Fail(QStringLiteral("%1 is not a control class this program builds").arg(className));
    }
    widget->setObjectName(name);
    controls_.insert(name, widget);

    while (NextChild()) {
        const QStringView element = xml_.name();
        if (element == QLatin1StringView("property"))
            ReadProperty(widget);
        else if (element == QLatin1StringView("widget"))
            ReadWidget(widget, depth + 1);
        else
            Fail(QStringLiteral("not read by this program"));
    }
}

void Reader::ReadProperty(QWidget* widget)
{
    CheckAttributes({"name", "stdset"});
    const QString name = RequiredAttribute("name");
    const QString stdset = Attribute("stdset");
    if (!stdset.isEmpty() && stdset != QLatin1StringView("0"))
        Fail(QStringLiteral("stdset %1; only \"0\", a dynamic property, is read").arg(Quoted(stdset)));
    const bool dynamic = !stdset.isEmpty();
    const QByteArray key = name.toUtf8();
    const QMetaObject* meta = widget->metaObject();
    const int index = meta->indexOfProperty(key.constData());
    const QMetaProperty property = index < 0 ? QMetaProperty() : meta->property(index);
    auto* label = qobject_cast<QLabel*>(widget);
    // Designer stores a label's buddy as a property; it is set by name.
    const bool buddy = !dynamic && label && name == QLatin1StringView("buddy");
    if (dynamic && index >= 0)
        Fail(QStringLiteral("%1 is a property of %2, not a dynamic one")
                 .arg(name, QLatin1StringView(meta->className())));
    if (!dynamic && !buddy && index < 0)
        Fail(QStringLiteral("%1 has no property %2").arg(QLatin1StringView(meta->className()), name));
    if (!dynamic && !buddy && !property.isWritable())
        Fail(QStringLiteral("the property %1 of %2 cannot be set").arg(name, QLatin1StringView(meta->className())));

    if (!NextChild())
        Fail(QStringLiteral("no value"));
    const qint64 line = xml_.lineNumber();
    const Element element = open_.back();
    const QVariant value = ReadValue(index < 0 ? nullptr : &property);
    if (NextChild())
        Fail(QStringLiteral("a second value"));

    if (buddy) {
        if (value.metaType().id() != QMetaType::QByteArray)
            Fail(line, element.Shown(), QStringLiteral("a buddy is a <cstring>"));
        buddies_.push_back({label, QString::fromUtf8(value.toByteArray()), element, line});
    } else if (dynamic) {
        widget->setProperty(key.constData(), value);
    } else if (widget == root_ && name == QLatin1StringView("geometry")) {
        // The window's place is its own business (Left and Top); the
        // description gives its size.
        if (value.metaType().id() != QMetaType::QRect)
            Fail(line, element.Shown(), QStringLiteral("the geometry is a <rect>"));
        root_->resize(value.toRect().size());
    } else if (!property.write(widget, value)) {
        Fail(line, element.Shown(),
             QStringLiteral("the property %1 of %2 takes no %3")
                 .arg(name, QLatin1StringView(meta->className()), QLatin1StringView(value.metaType().name())));
    }
}

QVariant Reader::ReadValue(const QMetaProperty* property)
{
    const QStringView type = xml_.name();
    QVariant value;
    if (type == QLatin1StringView("string")) {
        // Translation hints; the program's texts are not translated.
        CheckAttributes({"notr", "comment", "extracomment", "id"});
        const QString text = Text();
        if (property && property->metaType().id() == QMetaType::QKeySequence)
            value = QVariant::fromValue(QKeySequence(text));
        else
            value = text;
    } else if (type == QLatin1StringView("cstring")) {
        CheckAttributes({});
        value = Text().toUtf8();
    } else if (type == QLatin1StringView("number")) {
        CheckAttributes({});
        value = Number(INT_MIN, INT_MAX);
    } else if (type == QLatin1StringView("bool")) {
        CheckAttributes({});
        value = Bool();
    } else if (type == QLatin1StringView("enum") || type == QLatin1StringView("set")) {
        CheckAttributes({});
        const bool set = type == QLatin1StringView("set");
        if (!property || !property->isEnumType() || property->isFlagType() != set)
            Fail(set ? QStringLiteral("the property is not a set")
                     : QStringLiteral("the property is not an enumeration"));
        value = EnumKey(property->enumerator(), Text());
    } else if (type == QLatin1StringView("rect")) {
        CheckAttributes({});
        return ReadRect();
    } else if (type == QLatin1StringView("size")) {
        CheckAttributes({});
        return ReadSize();
    } else if (type == QLatin1StringView("font")) {
        CheckAttributes({});
        return QVariant::fromValue(ReadFont());
    } else if (type == QLatin1StringView("sizepolicy")) {
        CheckAttributes({"hsizetype", "vsizetype"});
        return QVariant::fromValue(ReadSizePolicy());
    } else if (type == QLatin1StringView("cursorShape")) {
        CheckAttributes({});
        value = QVariant::fromValue(QCursor(Qt::CursorShape(EnumKey(QMetaEnum::fromType<Qt::CursorShape>(), Text()))));
    } else {
        Fail(QStringLiteral("a value of a type this program does not read"));
    }
    Close();
    return value;
}

QRect Reader::ReadRect()
{
    const Element rect = open_.back();
    std::array<std::optional<int>, 4> parts; // x, y, width, height
    while (NextChild()) {
        const QStringView element = xml_.name();
        const int part = element == QLatin1StringView("x")        ? 0
                         : element == QLatin1StringView("y")      ? 1
                         : element == QLatin1StringView("width")  ? 2
                         : element == QLatin1StringView("height") ? 3
                                                                  : -1;
        if (part < 0)
            Fail(QStringLiteral("not a part of a rectangle"));
        std::optional<int>& value = parts.at(static_cast<std::size_t>(part));
        if (value)
            Fail(QStringLiteral("a second one"));
        CheckAttributes({});
        value = part < 2 ? Number(-kMaxExtent, kMaxExtent) : Number(0, kMaxExtent);
        Close();
    }
    const auto& [x, y, width, height] = parts;
    if (!x || !y || !width || !height)
        Fail(xml_.lineNumber(), rect.Shown(), QStringLiteral("a rectangle needs <x>, <y>, <width> and <height>"));
    return {*x, *y, *width, *height};
}

QSize Reader::ReadSize()
{
    const Element size = open_.back();
    std::optional<int> width;
    std::optional<int> height;
    while (NextChild()) {
        const QStringView element = xml_.name();
        std::optional<int>& part = element == QLatin1StringView("width") ? width : height;
        if (element != QLatin1StringView("width") && element != QLatin1StringView("height"))
            Fail(QStringLiteral("not a part of a size"));
        if (part)
            Fail(QStringLiteral("a second one"));
        CheckAttributes({});
        part = Number(0, kMaxExtent);
        Close();
    }
    if (!width || !height)
        Fail(xml_.lineNumber(), size.Shown(), QStringLiteral("a size needs <width> and <height>"));
    return {*width, *height};
}

QFont Reader::ReadFont()
{
    QFont font;
    QList<QString> seen;
    while (NextChild()) {
        const QString element = xml_.name().toString();
        if (seen.contains(element))
            Fail(QStringLiteral("a second one"));
        seen.append(element);
        CheckAttributes({});
        if (element == QLatin1StringView("family")) {
            const QString family = Text();
            if (family.isEmpty())
                Fail(QStringLiteral("no family name"));
            font.setFamily(family);
        } else if (element == QLatin1StringView("pointsize")) {
            font.setPointSize(Number(1, INT_MAX));
        } else if (element == QLatin1StringView("bold")) {
            font.setBold(Bool());
        } else if (element == QLatin1StringView("italic")) {
            font.setItalic(Bool());
        } else if (element == QLatin1StringView("underline")) {
            font.setUnderline(Bool());
        } else if (element == QLatin1StringView("strikeout")) {
            font.setStrikeOut(Bool());
        } else if (element == QLatin1StringView("kerning")) {
            font.setKerning(Bool());
        } else if (element == QLatin1StringView("antialiasing")) {
            // As Designer's own reader takes it: a style strategy.
            font.setStyleStrategy(Bool() ? QFont::PreferDefault : QFont::NoAntialias);
        } else if (element == QLatin1StringView("stylestrategy")) {
            font.setStyleStrategy(QFont::StyleStrategy(EnumKey(QMetaEnum::fromType<QFont::StyleStrategy>(), Text())));
        } else {
            Fail(QStringLiteral("not a font attribute this program reads"));
        }
        Close();
    }
    return font;
}

QSizePolicy Reader::ReadSizePolicy()
{
    const QMetaEnum policies = QMetaEnum::fromType<QSizePolicy::Policy>();
    QSizePolicy policy(QSizePolicy::Policy(EnumKey(policies, RequiredAttribute("hsizetype"))),
                       QSizePolicy::Policy(EnumKey(policies, RequiredAttribute("vsizetype"))));
    bool haveHorizontal = false;
    bool haveVertical = false;
    while (NextChild()) {
        const QStringView element = xml_.name();
        const bool horizontal = element == QLatin1StringView("horstretch");
        if (!horizontal && element != QLatin1StringView("verstretch"))
            Fail(QStringLiteral("not a part of a size policy"));
        bool& seen = horizontal ? haveHorizontal : haveVertical;
        if (seen)
            Fail(QStringLiteral("a second one"));
        seen = true;
        CheckAttributes({});
        const int stretch = Number(0, kMaxStretch);
        if (horizontal)
            policy.setHorizontalStretch(stretch);
        else
            policy.setVerticalStretch(stretch);
        Close();
    }
    return policy;
}

void Reader::ReadTabStops()
{
    CheckAttributes({});
    QWidget* previous = nullptr;
    QList<QWidget*> seen;
    while (NextChild()) {
        if (xml_.name() != QLatin1StringView("tabstop"))
            Fail(QStringLiteral("not a tab stop"));
        CheckAttributes({});
        const QString name = Text();
        QWidget* control = controls_.value(name);
        if (!control || control == root_)
            Fail(QStringLiteral("%1 is no control of the window").arg(Quoted(name)));
        if (seen.contains(control))
            Fail(QStringLiteral("%1 a second time").arg(name));
        seen.append(control);
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
        Close();
    }
}

} // namespace

void ReadForm(QWidget* root, QIODevice& description, const QString& name)
{
    Reader(root, description, name).Read();
}

void ReadForm(QWidget* root, const QByteArray& description, const QString& name)
{
    Reader(root, description, name).Read();
}
