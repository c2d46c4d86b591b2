/*
 * Keeps the two directions of ownership in step: Insert and Remove change the owner's list and the
 * component's back pointer together, starting from the constructor and destructor.
 */
#include "Component.h"

#include <algorithm>

#include "TypInfo.h"

__fastcall TComponent::TComponent(TComponent* AOwner) {
    if (AOwner)
        AOwner->Insert(this);
}

TComponent::~TComponent() {
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        // With no owner set, the destructor run by the delete skips Remove. The list is reread
        // each pass, so a component may free its siblings meanwhile.
        last->owner_ = nullptr;
        delete last;
    }
    if (owner_)
        owner_->Remove(this);
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
    for (TComponent* component : components_)
        if (component->name_ == name)
            return component;
    return nullptr;
}

const TTypeInfo& TComponent::StaticTypeInfo() {
    static constexpr TTypeInfo type;
    return type;
}

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::Insert(TComponent* component) {
    components_.push_back(component);
    component->owner_ = this;
}

void TComponent::Remove(TComponent* component) {
    components_.erase(std::remove(components_.begin(), components_.end(), component),
                      components_.end());
    component->owner_ = nullptr;
}
