/*
 * Turns an intercepted address into a dispatch call. The text before the first colon names the
 * target, and the text after an optional "//" up to the first of "/?#:" names the action. The
 * query items become a JSON object of parameters.
 */
#include "web/kit/InterceptURLHandler.h"

#include "base/URL.h"
#include "web/kit/WKMessageHandlerDispatch.h"

#include <cctype>

namespace {

// A parameter that does not decode to text (a bad escape, bytes that are no UTF-8) is kept as
// written rather than handed on as broken text.
std::string percentDecoded(std::string_view text)
{
    auto decoded = base::URL::percentDecoded(text);
    return decoded ? *decoded : std::string(text);
}

} // namespace

base::Json InterceptURLHandler::parametersWithURL(const std::string& url)
{
    base::Json parameters = base::Json::object();
    auto question = url.find('?');
    if (question == std::string::npos)
        return parameters;
    std::string_view query(url);
    query = query.substr(question + 1);
    // Only the text between '?' and any '#' is read, so a fragment never leaks into a parameter
    // value.
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        auto item = query.substr(0, query.find('&'));
        // The query is advanced before the no-'=' check so that the continue below moves on; a
        // trailing '&' leaves the query empty and ends the loop.
        query = item.size() < query.size() ? query.substr(item.size() + 1) : std::string_view();
        auto equals = item.find('=');
        if (equals == std::string_view::npos)
            continue;
        auto name = percentDecoded(item.substr(0, equals));
        base::Json value = percentDecoded(item.substr(equals + 1));
        auto existing = parameters.find(name);
        if (existing == parameters.end())
            parameters[name] = value;
        else if (existing->is_array())
            existing->push_back(value);
        else
            *existing = base::Json::array({ *existing, value });
    }
    return parameters;
}

void InterceptURLHandler::interceptURL(const std::string& url)
{
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return;
    std::string targetName = url.substr(0, colon);
    targetName[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(targetName[0])));
    std::string rest = url.substr(colon + 1);
    if (rest.rfind("//", 0) == 0)
        rest = rest.substr(2);
    std::string actionName = rest.substr(0, rest.find_first_of("/?#:"));
    WKMessageParams params;
    params.fields = parametersWithURL(url);
    WKMessageHandlerDispatch::sharedInstance().performTarget(targetName, actionName, params, true);
}
