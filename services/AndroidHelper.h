#pragma once
// Calls into Java on the Android player: methods of the current activity and static methods of any class.
// On every other platform the calls return at once (the typed form returns T{}) and no Java class is touched.
// Handles are released on every path, also when the call throws; the bridge's error reaches the caller.

#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/java/JavaBridge.h"

namespace VornGame::Core {

class AndroidHelper {
public:
    AndroidHelper() = delete;

    // The named method on the current activity; nothing when there is no activity.
    static void EngineCallAndroid(const std::string& method, const std::vector<vorn::java::Value>& args = {});
    // The named static method of a Java class.
    static void CallAndroidStatic(const std::string& className, const std::string& method,
                                  const std::vector<vorn::java::Value>& args = {});
    // The same, returning the result as the bridge converts it to T.
    template <class T>
    static T CallAndroidStatic(const std::string& className, const std::string& method,
                               const std::vector<vorn::java::Value>& args = {}) {
        if (!OnAndroid()) return T{};
        vorn::java::JavaClass cls(className);
        return vorn::java::FromValue<T>(
            vorn::java::Bridge().CallStaticMethod(cls.Ref(), method, vorn::java::ResultKindOf<T>(), args));
    }

private:
    static bool OnAndroid() { return vorn::engine::Application::Platform() == vorn::engine::RuntimePlatform::Android; }

    // The engine's Android player class and its static field holding the current activity.
    static constexpr const char* ANDROID_CLASS = "org.vorngame.engine.PlayerActivity";
    static constexpr const char* ANDROID_ACTIVITY = "currentActivity";
};

}  // namespace VornGame::Core
