// The page side of the kit's page bridge, in the main frame of every page of a kit web view.
//
//     ZBNJSBridge.call('Echo', 'ping', { text: 'hi' }, function (result, data) { ... });
//
// A call posts { identifier, targetName, actionName, ...params } to the app; the app answers
// through window.Callback(identifier, result, jsonText), with result "success", "fail" or
// "progress" (a progress answer keeps the callback for later answers).
if (!window.JSCallBackMethodManager) {
    var callbacks = {};
    var nextIdentifier = 1;

    window.JSCallBackMethodManager = {
        addCallBack: function (identifier, callback) { callbacks[identifier] = callback; },
        removeCallBack: function (identifier) { delete callbacks[identifier]; },
        removeAllCallBacks: function () { callbacks = {}; }
    };

    window.Callback = function (identifier, result, jsonText) {
        var callback = callbacks[identifier];
        if (!callback)
            return;
        if (result !== 'progress')
            delete callbacks[identifier];
        var data = jsonText;
        try { data = JSON.parse(jsonText); } catch (error) { }
        callback(result, data);
    };

    window.ZBNJSBridge = {
        call: function (targetName, actionName, params, callback) {
            var message = {};
            for (var key in (params || {}))
                message[key] = params[key];
            var identifier = message.identifier !== undefined ? String(message.identifier) : 'zbn' + (nextIdentifier++);
            message.identifier = identifier;
            message.targetName = targetName;
            message.actionName = actionName;
            if (callback)
                callbacks[identifier] = callback;
            window.webkit.messageHandlers.WKNativeMethodMessage.postMessage(message);
            return identifier;
        }
    };
}
