// Builds a form from the form stream stored under its class name in upper case
// ("TForm1" -> "TFORM1"): the properties of the form, its components, and the binding of
// its published fields and handlers. A form class declares one as a member after its
// published fields, so the components exist before its constructor body runs.
#pragma once

#include <cctype>

#include "Exception.h"
#include "Published.h"
#include "Reader.h"
#include "Resources.h"

template <class T>
class TFormResource {
public:
    explicit TFormResource(T* form) {
        const TPublished<T>& published = T::Published;
        AnsiString resourceName = published.ClassName();
        for (char& c : resourceName)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        TResourceData data = FindResourceData("RCDATA", resourceName);
        if (!data)
            throw EResNotFound(Msg::ResourceNotFound(resourceName));
        TReader reader(data.Data, data.Size);
        reader.ReadRootComponent(
            form, published.ClassName(),
            [form, &published](const AnsiString& name, TComponent* component) {
                return published.BindField(*form, name, component);
            },
            [form, &published](const AnsiString& name) {
                return published.FindMethod(*form, name);
            });
    }
};
