// The binary form reader: builds a component tree from a form stream ("TPF0", then one
// object with its properties and child objects). Every read is bounds-checked; a short or
// malformed stream fails with EReadError and never reads past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "Component.h"
#include "MemoryReader.h"
#include "PropertyValue.h"

class TReader {
public:
    // Stores a newly created component in the form's field of that name; false if it does not fit.
    using TFieldBinder = std::function<bool(const AnsiString& name, TComponent* component)>;

    TReader(const uint8_t* data, size_t size) : stream_(data, size) {}

    // Reads the signature and the root object into `root`, whose class must be `className`.
    // Child objects are created through the class registry, owned by the root.
    void ReadRootComponent(TComponent* root, const AnsiString& className, TFieldBinder bindField,
                           TMethodLookup findMethod);

private:
    static constexpr int MaxDepth = 32;

    void ReadProperties(TComponent* component);
    void ReadChildren(TComponent* parent, int depth);
    TPropertyValue ReadValue();
    // A length byte and that many characters.
    AnsiString ReadShortString();

    TMemoryReader stream_;
    TComponent* root_ = nullptr;
    TFieldBinder bindField_;
    TMethodLookup findMethod_;
    std::vector<TComponent*> loading_;
};
