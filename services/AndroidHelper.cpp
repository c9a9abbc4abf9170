/*
 * Wraps the Java bridge: each call checks the platform, opens a class handle and, for activity
 * calls, reads the activity from a static field before calling the method.
 */
#include "services/AndroidHelper.h"

namespace VornGame::Core {

void AndroidHelper::EngineCallAndroid(const std::string& method, const std::vector<vorn::java::Value>& args) {
    if (!OnAndroid()) return;
    vorn::java::JavaClass cls(ANDROID_CLASS);
    vorn::java::JavaObject activity = cls.GetStatic(ANDROID_ACTIVITY);
    if (activity) vorn::java::Bridge().CallMethod(activity.Ref(), method, vorn::java::ResultKind::Void, args);
    // activity, then the class, are released here
}

void AndroidHelper::CallAndroidStatic(const std::string& className, const std::string& method,
                                      const std::vector<vorn::java::Value>& args) {
    if (!OnAndroid()) return;
    vorn::java::JavaClass cls(className);
    // cls has to live until the call is done, as the bridge works with its reference.
    vorn::java::Bridge().CallStaticMethod(cls.Ref(), method, vorn::java::ResultKind::Void, args);
}

}  // namespace VornGame::Core
