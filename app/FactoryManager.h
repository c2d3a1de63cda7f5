#pragma once

// Makes a push wrapper by its class name, points the wrapper's report channel at itself and
// passes the wrapper's reports on to its own delegate. The caller owns the wrapper it gets; the
// wrapper holds the manager, the manager holds no wrapper.
#include "app/KXPushMethodProtocol.h"
#include "app/PushProtocol.h"
#include "ui/Object.h"

#include <memory>
#include <string_view>

class JPushFactory;
class UMessageFactory;

// The manager's delegate. Both reports are optional: a delegate answers to one by also
// deriving from its interface below.
class FactoryManagerDelegate {
public:
    virtual ~FactoryManagerDelegate() = default;
};

class FactoryManagerRemoteNotificationDelegate {
public:
    virtual ~FactoryManagerRemoteNotificationDelegate() = default;
    virtual void didRemoteNotificationAppStatues(long status, const base::Json& userInfo) = 0;
};

class FactoryManagerLocalNotificationDelegate {
public:
    virtual ~FactoryManagerLocalNotificationDelegate() = default;
    virtual void didLocalNotificationAppStatues(long status, const base::Json& userInfo) = 0;
};

class FactoryManager : public ui::Object, public KXPushMethodProtocol {
public:
    static std::shared_ptr<FactoryManager> make() { return std::make_shared<FactoryManager>(); }

    // A new wrapper over the JPush or the UMeng client, started with the launch options and
    // reporting to this manager.
    std::shared_ptr<JPushFactory> getJPushFactory(const base::Json& launchOptions);
    std::shared_ptr<UMessageFactory> getUMessageFactory(const base::Json& launchOptions);

    // Makes the wrapper class of that name and starts it. A name that names no registered
    // class, or a class that is no wrapper, makes nothing (a log line says so).
    std::shared_ptr<ui::Object> factoryWithClassName(std::string_view className, const base::Json& launchOptions);

    // Logs the instance variables of the object's own class and points every one that holds a
    // KXPushMethodProtocol object at this manager. Returns the object.
    std::shared_ptr<ui::Object> updateVariable(std::shared_ptr<ui::Object>);

    // ^KXPushMethodProtocol
    void getRemoteNotificationAppStatues(long status, const base::Json& userInfo) override;
    void getLocalNotificationAppStatues(long status, const base::Json& userInfo) override;

    std::shared_ptr<FactoryManagerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<FactoryManagerDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    std::weak_ptr<FactoryManagerDelegate> m_delegate;
};
