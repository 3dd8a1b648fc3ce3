/*
 * Holds WebKit's reply object and the script context together until a result is sent as JSON or
 * the last owner lets go.
 */
#include "shell/script_reply.h"

#include "shell/event_script.h"

namespace pimlet::shell {

std::shared_ptr<ScriptReply> ScriptReply::take(WebKitScriptMessageReply* reply, JSCValue* message) {
    // The message only lends its context, so a reference is taken for a reply sent later; the
    // destructor releases it.
    auto* context = static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(message)));
    return std::shared_ptr<ScriptReply>(
        new ScriptReply(webkit_script_message_reply_ref(reply), context));
}

ScriptReply::~ScriptReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
}

void ScriptReply::send(const BridgeResult& result) {
    if (sent_) return;
    // Set before converting, so the error answer below also counts as the one answer.
    sent_ = true;
    const auto text = json_for_script(reply_envelope(result));
    JSCValue* value = jsc_value_new_from_json(context_, text.c_str());
    if (value == nullptr) {
        webkit_script_message_reply_return_error_message(reply_, "reply is not valid JSON");
        return;
    }
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
}

}  // namespace pimlet::shell
