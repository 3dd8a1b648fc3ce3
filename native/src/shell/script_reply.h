#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "shell/bridge_message.h"

namespace pimlet::shell {

// The page's pending promise for one bridge call. Answered at most once, on the main thread;
// dropped unanswered, WebKit resolves it with undefined.
class ScriptReply {
  public:
    static std::shared_ptr<ScriptReply> take(WebKitScriptMessageReply* reply, JSCValue* message);
    ~ScriptReply();
    ScriptReply(const ScriptReply&) = delete;
    ScriptReply& operator=(const ScriptReply&) = delete;

    void send(const BridgeResult& result);

  private:
    ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(reply), context_(context) {}

    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    bool sent_ = false;
};

}  // namespace pimlet::shell
