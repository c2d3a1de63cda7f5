/*
 * Makes push wrappers from their registered class names and starts each one with the launch
 * options. It then points each of the wrapper's instance variables of KXPushMethodProtocol type at
 * this manager. Reports that come back through that channel are passed to the delegate, but only
 * when the delegate also derives from the matching report interface.
 */
#include "app/FactoryManager.h"

#include "app/JPushFactory.h"
#include "app/UMessageFactory.h"
#include "base/Log.h"
#include "ui/Runtime.h"

std::shared_ptr<JPushFactory> FactoryManager::getJPushFactory(const base::Json& launchOptions)
{
    // The result is null both when nothing was made and when the registered class is no
    // JPushFactory.
    return std::dynamic_pointer_cast<JPushFactory>(factoryWithClassName("JPushFactory", launchOptions));
}

std::shared_ptr<UMessageFactory> FactoryManager::getUMessageFactory(const base::Json& launchOptions)
{
    return std::dynamic_pointer_cast<UMessageFactory>(factoryWithClassName("UMessageFactory", launchOptions));
}

std::shared_ptr<ui::Object> FactoryManager::factoryWithClassName(std::string_view className, const base::Json& launchOptions)
{
    auto object = ui::Runtime::makeObject(className);
    // makeObject may give null; dynamic_cast of null is null, and the log line then says "not
    // registered" rather than "no push wrapper".
    auto* wrapper = dynamic_cast<PushProtocol*>(object.get());
    if (!wrapper) {
        base::log("push wrapper class " + std::string(className) + (object ? " is no push wrapper" : " is not registered") + "; nothing made");
        // updateVariable returns null at once for a null object.
        return updateVariable(nullptr);
    }
    // The report channel is pointed at this manager only after this call returns.
    wrapper->initWithLaunchOptions(launchOptions);
    return updateVariable(std::move(object));
}

std::shared_ptr<ui::Object> FactoryManager::updateVariable(std::shared_ptr<ui::Object> object)
{
    if (!object)
        return nullptr;
    // Every variable is logged, and only those whose type encoding equals the protocol's exact
    // encoding are set.
    for (const auto& variable : ui::Runtime::instanceVariables(*object)) {
        base::log(variable.name + "----" + variable.typeEncoding);
        if (variable.typeEncoding == KXPushMethodProtocolEncoding)
            variable.set(*object, sharedFromThis());
    }
    return object;
}

void FactoryManager::getRemoteNotificationAppStatues(long status, const base::Json& userInfo)
{
    // The delegate is weak; once it is gone, lock gives null, the cast gives null and the report
    // is dropped.
    auto delegate = m_delegate.lock();
    if (auto* receiver = dynamic_cast<FactoryManagerRemoteNotificationDelegate*>(delegate.get()))
        receiver->didRemoteNotificationAppStatues(status, userInfo);
}

void FactoryManager::getLocalNotificationAppStatues(long status, const base::Json& userInfo)
{
    auto delegate = m_delegate.lock();
    if (auto* receiver = dynamic_cast<FactoryManagerLocalNotificationDelegate*>(delegate.get()))
        receiver->didLocalNotificationAppStatues(status, userInfo);
}
