/*
 * Builds a component tree by recursive descent over one stream, whose position all the read
 * methods share, so the order of calls is the format itself. ReadRootComponent checks the
 * signature and class, then properties are read before children at every level, and an empty name
 * ends either list. Components collect in loading_ in creation order.
 */
#include "Reader.h"

#include "ClassRegistry.h"
#include "StrUtils.h"
#include "TypInfo.h"

void TReader::ReadRootComponent(TComponent* root, const AnsiString& className,
                                TFieldBinder bindField, TMethodLookup findMethod) {
    root_ = root;
    bindField_ = std::move(bindField);
    findMethod_ = std::move(findMethod);
    const uint8_t* signature = stream_.Take(4);
    if (signature[0] != 'T' || signature[1] != 'P' || signature[2] != 'F' || signature[3] != '0')
        throw EReadError(Msg::InvalidImage);
    if (ReadShortString() != className)
        throw EReadError(Msg::InvalidImage);
    root->SetName(ReadShortString());
    root->BeginLoading();
    loading_.push_back(root);
    ReadProperties(root);
    ReadChildren(root, 1);
    // Loaded runs only once the whole tree has been read, root first, so a stream that fails
    // midway calls it on no component.
    for (TComponent* component : loading_)
        component->Loaded();
}

void TReader::ReadChildren(TComponent* parent, int depth) {
    while (true) {
        AnsiString className = ReadShortString();
        if (className.empty())
            return;
        // The root's children are at depth 1, so 32 levels may hold objects. The limit bounds the
        // recursion; an empty list one level deeper still passes, because its end is seen first.
        if (depth > MaxDepth)
            throw EReadError(Msg::InvalidImage);
        const TComponentFactory* factory = FindComponentClass(className);
        if (!factory)
            throw EClassNotFound(Msg::ClassNotFound(className));
        AnsiString name = ReadShortString();
        // Checked before creation, so a duplicate never reaches the form's field. Unnamed
        // components skip both this check and the binding.
        if (!name.empty() && root_->FindComponent(name))
            throw EReadError(Msg::DuplicateName(name));
        TComponent* component = (*factory)(root_);
        component->SetName(name);
        component->BeginLoading();
        loading_.push_back(component);
        // Name and parent are set before the properties are read, so setters run on a parented
        // component and errors can name it.
        component->SetParentComponent(parent);
        if (!name.empty() && !bindField_(name, component))
            throw EReadError(Msg::FieldClassMismatch(root_->GetName() + "." + name, className));
        ReadProperties(component);
        ReadChildren(component, depth + 1);
    }
}

void TReader::ReadProperties(TComponent* component) {
    while (true) {
        AnsiString name = ReadShortString();
        if (name.empty())
            return;
        TPropertyValue value = ReadValue();
        try {
            if (!SetStreamedProperty(*component, component->ClassTypeInfo(), name, value))
                throw EReadError(Msg::UnknownProperty(name));
        } catch (const Exception& error) {
            // Puts the component and property name in front of the message. ReadValue is called
            // outside the try, so its errors arrive without them.
            throw EReadError(Msg::ErrorReading(component->GetName() + "." + name, error.Message));
        }
    }
}

TPropertyValue TReader::ReadValue() {
    TPropertyValue value;
    value.Kind = static_cast<TValueKind>(stream_.ReadByte());
    switch (value.Kind) {
        case TValueKind::Int8:
            // The cast restores the sign: byte 0xFE becomes -2, not 254.
            value.Integer = static_cast<int8_t>(stream_.ReadByte());
            break;
        case TValueKind::Int16:
            value.Integer = stream_.ReadInt16();
            break;
        case TValueKind::String:
            value.Text = ReadShortString();
            break;
        case TValueKind::Ident:
            value.Text = ReadShortString();
            // Points at this reader's own member, so the value must not be asked for a handler
            // after the reader is gone.
            value.Methods = &findMethod_;
            break;
        case TValueKind::False:
        case TValueKind::True:
            break;
        case TValueKind::Binary: {
            uint32_t length = stream_.ReadUInt32();
            const uint8_t* bytes = stream_.Take(length);
            value.Bytes.assign(bytes, bytes + length);
            break;
        }
        case TValueKind::Set:
            for (AnsiString item = ReadShortString(); !item.empty(); item = ReadShortString())
                value.Items.push_back(item);
            break;
        case TValueKind::WideString: {
            uint32_t units = stream_.ReadUInt32();
            // Halving the remaining bytes avoids the overflow that doubling units could cause, and
            // refuses a huge count before the string is allocated. With 7 bytes left, 3 units pass
            // and 4 fail.
            if (units > stream_.Remaining() / 2)
                throw EReadError(Msg::ReadError);
            const uint8_t* bytes = stream_.Take(size_t{units} * 2);
            std::u16string text(units, u'\0');
            // The low byte comes first: 0x2D, 0x4E gives 0x4E2D.
            for (uint32_t i = 0; i < units; ++i)
                text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
            value.Text = Utf16ToCp950(text);
            break;
        }
        default:
            throw EReadError(Msg::InvalidPropertyValue);
    }
    return value;
}

AnsiString TReader::ReadShortString() {
    uint8_t length = stream_.ReadByte();
    const uint8_t* bytes = stream_.Take(length);
    return AnsiString(reinterpret_cast<const char*>(bytes), length);
}
