#pragma once

// The share actions: the configured web page to a WeChat friend chat or Moments, or to QQ. The
// outcome comes back later through the application delegate's share-response callback.
#include <memory>

class KXShareConfig {
public:
    static KXShareConfig& sharedInstance();

    void shareWechat(); // friend chat (scene 0)
    void shareFriends(); // Moments (scene 1)
    void shareQQ();

    static constexpr const char* thumbImageName = "AppIcon60x60@3x.png";

private:
    KXShareConfig() = default;
    void shareToWeChatScene(int scene);
};
