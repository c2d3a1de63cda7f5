/*
 * Keeps the process-wide list of URL protocol classes and routes web views' custom-scheme requests
 * to them through one shared Router, which is registered with the engine once for each scheme. For
 * each task, the Router picks the last registered class that takes the request, makes a protocol
 * with a TaskClient, and keeps the task and the protocol in its loading map. The TaskClient
 * carries the protocol's reports to the task on the main loop and drops every report after the
 * first end. On that end it runs onEnd, which removes the map entry. Unrouting only takes the
 * scheme out of the routed set, so the scheme's later requests fail as unsupported.
 */
#include "wk/URLProtocol.h"

#include "base/Log.h"
#include "base/RunLoop.h"
#include "base/URL.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace wk {

namespace {

    // A pointer made on first use and not deleted here, so the list exists for any caller, static
    // initialisers included, whatever the initialisation order.
    std::vector<URLProtocol::Class>& classes()
    {
        static auto* registered = new std::vector<URLProtocol::Class>;
        return *registered;
    }

    // Carries a protocol's reports to its scheme task on the main loop. The task holds the
    // protocol while it loads; the client holds the task weakly and the protocol not at all.
    class TaskClient final : public URLProtocolClient, public std::enable_shared_from_this<TaskClient> {
    public:
        // Holds the task weakly: a report that arrives after the task has gone is dropped rather
        // than keeping the task alive.
        explicit TaskClient(std::weak_ptr<URLSchemeTask> task)
            : m_task(std::move(task))
        {
        }

        // Set by the Router to erase its loading entry. It runs on the main loop after the first
        // end report has reached the task, and std::exchange clears it before the call.
        std::function<void()> onEnd;

        void didReceiveResponse(const URLResponse& response, bool) override
        {
            // The cache flag goes no further, because the task's didReceiveResponse takes only the
            // response.
            post([response](URLSchemeTask& task) { task.didReceiveResponse(response); }, false);
        }
        void didLoadData(std::vector<std::uint8_t> data) override
        {
            post([data = std::move(data)](URLSchemeTask& task) { task.didReceiveData(data); }, false);
        }
        void didFinishLoading() override
        {
            post([](URLSchemeTask& task) { task.didFinish(); }, true);
        }
        void didFailWithError(const Error& error) override
        {
            post([error](URLSchemeTask& task) { task.didFailWithError(error); }, true);
        }

    private:
        // Decides under the lock whether the report still counts: once an end has been posted,
        // m_ended is true and every later report is dropped. The flag is set when the report is
        // posted, not when it is delivered, so of two threads ending at once only one gets
        // through. Example: didFinishLoading followed by didFailWithError delivers only the
        // finish.
        void post(std::function<void(URLSchemeTask&)> report, bool ends)
        {
            {
                std::lock_guard lock(m_mutex);
                if (m_ended)
                    return;
                m_ended = ends;
            }
            // The report holds the client until it is delivered, so onEnd and the weak task
            // survive the trip to the main loop.
            auto deliver = [self = shared_from_this(), report = std::move(report), ends] {
                if (auto task = self->m_task.lock())
                    report(*task);
                if (ends && self->onEnd)
                    std::exchange(self->onEnd, nullptr)();
            };
            // Reports made on the main thread reach the task at once; others travel there.
            if (std::this_thread::get_id() == mainThread)
                deliver();
            else
                base::MainQueue::async(std::move(deliver));
        }

    public:
        // Recorded when the client is made. The Router makes clients in startURLSchemeTask, and
        // task calls run on the main loop, so this is the main thread's id.
        std::thread::id mainThread { std::this_thread::get_id() };

    private:
        std::weak_ptr<URLSchemeTask> m_task;
        std::mutex m_mutex;
        bool m_ended { false };
    };

    // One handler for every routed scheme. `routed` holds the schemes whose requests go to
    // protocol classes now, and `registeredWithEngine` the schemes the engine has accepted. A
    // scheme in the second set but not the first fails its requests.
    class Router final : public URLSchemeHandler {
    public:
        static std::shared_ptr<Router> shared()
        {
            static auto router = std::make_shared<Router>();
            return router;
        }

        std::set<std::string> routed;
        std::set<std::string> registeredWithEngine;

        void startURLSchemeTask(const std::shared_ptr<URLSchemeTask>& task) override
        {
            auto& request = task->request();
            // A request is taken only if its scheme is still routed and some class accepts it;
            // otherwise the task fails at once with unsupportedURLCode.
            const URLProtocol::Class* protocolClass = routed.contains(base::URL::schemeOf(request.url)) ? URLProtocol::classForRequest(request) : nullptr;
            if (!protocolClass) {
                task->didFailWithError(Error { Error::unsupportedURLCode, std::string(Error::urlErrorDomain), "unsupported URL" });
                return;
            }
            auto client = std::make_shared<TaskClient>(task);
            auto protocol = protocolClass->make(request, client);
            // The task and its protocol live until the protocol's end has reached the task.
            m_loading[task.get()] = { task, protocol };
            // onEnd captures the task's address as the key, not the task itself, so the client
            // never keeps the task alive. The Router is the static shared instance, so `this`
            // remains valid.
            client->onEnd = [this, key = task.get()] { m_loading.erase(key); };
            // Started only after the entry and onEnd are in place. A protocol that ends at once on
            // the main thread is delivered synchronously, and its onEnd must find the entry to
            // erase.
            protocol->startLoading();
        }

        void stopURLSchemeTask(const std::shared_ptr<URLSchemeTask>& task) override
        {
            auto it = m_loading.find(task.get());
            if (it == m_loading.end())
                return;
            // The pair is copied out before the erase, so the protocol lives through stopLoading.
            // An end it reports later still reaches the client, and its onEnd erase then finds
            // nothing.
            auto loading = it->second;
            m_loading.erase(it);
            loading.second->stopLoading();
        }

    private:
        std::map<URLSchemeTask*, std::pair<std::shared_ptr<URLSchemeTask>, std::shared_ptr<URLProtocol>>> m_loading;
    };

} // namespace

// Removing any class of the same name first moves a re-registered class to the end, which is where
// classForRequest looks first.
void URLProtocol::registerClass(Class protocolClass)
{
    unregisterClass(protocolClass.name);
    classes().push_back(std::move(protocolClass));
}

void URLProtocol::unregisterClass(std::string_view name)
{
    std::erase_if(classes(), [name](const Class& entry) { return entry.name == name; });
}

bool URLProtocol::isRegistered(std::string_view name)
{
    return std::any_of(classes().begin(), classes().end(), [name](const Class& entry) { return entry.name == name; });
}

// Walks from the newest entry backwards, so the last registered class that accepts wins; a class
// without canInitWithRequest is skipped. The pointer stays valid only until the list next changes.
const URLProtocol::Class* URLProtocol::classForRequest(const URLRequest& request)
{
    for (auto it = classes().rbegin(); it != classes().rend(); ++it) {
        if (it->canInitWithRequest && it->canInitWithRequest(request))
            return &*it;
    }
    return nullptr;
}

bool URLProtocol::routeScheme(const std::string& scheme)
{
    // An empty name from schemeNamed means the text is refused, and nothing is registered or
    // routed.
    auto name = base::URL::schemeNamed(scheme);
    if (name.empty()) {
        base::log("URL protocols: \"" + scheme + "\" is no scheme name");
        return false;
    }
    auto router = Router::shared();
    if (!router->registeredWithEngine.contains(name)) {
        // The engine takes a scheme once per web context and never gives it back.
        if (!WebViewEngineFactory::current().registerURLSchemeHandler(name, router)) {
            base::log("URL protocols: the scheme \"" + name + "\" cannot be routed to the app");
            return false;
        }
        // Remembered so that a scheme is offered to the engine only once, even after it is
        // unrouted and routed again.
        router->registeredWithEngine.insert(name);
    }
    router->routed.insert(name);
    return true;
}

void URLProtocol::unrouteScheme(const std::string& scheme)
{
    // The engine keeps the handler; only the routed set shrinks, so the Router fails the scheme's
    // next requests.
    Router::shared()->routed.erase(base::URL::schemeNamed(scheme));
}

bool URLProtocol::isRouted(const std::string& scheme)
{
    return Router::shared()->routed.contains(base::URL::schemeNamed(scheme));
}

} // namespace wk
