package org.kiraru.alarm.test;

// Test entries of libkiraru_jni_test.so: they drive the app parts inside libkiraru_jni.so the way
// its screens do.
public final class NativeTest {
    // Host calls go to this class from now on; null: back to the host class by name.
    public static native void useHostClass(Class<?> host);

    // The editor's save of schedule slot 1..10 (no re-posting yet).
    public static native void saveSchedule(int slot, long unixTime, String text, int voice,
                                           int snoozCount, int snoozIntervalMinutes);

    // One re-posting of every notification, on the calling thread or on a new native thread.
    public static native void repost(boolean onNativeThread);

    public static native String versionNo();

    public static native boolean post(String text, String kind, String path);

    public static native void pickPicture();

    // The picture the main-thread queue delivered last, and how many arrived.
    public static native String pickedPicture();

    public static native int pickedCount();

    private NativeTest() {}
}
