// TObject and TComponent: the root of the class tree and ownership. An owner frees the
// components it owns when it is destroyed, the most recently added first.
#pragma once

#include <vector>

#include "System.h"

struct TTypeInfo;

class TObject {
public:
    virtual ~TObject() = default;
};

class TComponent : public TObject {
public:
    explicit __fastcall TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const AnsiString& GetName() const { return name_; }
    void SetName(const AnsiString& name) { name_ = name; }
    TComponent* GetOwner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
    TComponent* FindComponent(const AnsiString& name) const;

    // Form reading. The properties a form stream may set (TypInfo.h): the class's own table,
    // chained to its parent's. A class with properties of its own declares both.
    static const TTypeInfo& StaticTypeInfo();
    virtual const TTypeInfo& ClassTypeInfo() const { return StaticTypeInfo(); }
    // The object that holds this one in the form stream (a control's parent).
    virtual void SetParentComponent(TComponent* parent);
    void BeginLoading() { loading_ = true; }
    // Runs once every property of the whole stream has been read.
    virtual void Loaded() { loading_ = false; }
    bool IsLoading() const { return loading_; }

private:
    void Insert(TComponent* component);
    void Remove(TComponent* component);

    AnsiString name_;
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    bool loading_ = false;
};
