#pragma once

// How a push wrapper becomes reachable: it is made by its class name, and its report channel
// (the "_delegate" slot) is found by the slot's type. Every wrapper registers this one way.
#include "app/KXPushMethodProtocol.h"
#include "ui/Runtime.h"

#include <memory>

template <typename Factory>
struct PushFactoryRegistrar {
    explicit PushFactoryRegistrar(const char* className)
    {
        ui::Runtime::registerClass(className, [] { return std::make_shared<Factory>(); });
        ui::Runtime::registerInstanceVariable<Factory>({ "_delegate", KXPushMethodProtocolEncoding,
            [](ui::Object& owner, std::shared_ptr<ui::Object> value) {
                static_cast<Factory&>(owner).setDelegate(std::dynamic_pointer_cast<KXPushMethodProtocol>(std::move(value)));
            } });
    }
};
