package org.kiraru.alarm.test;

// A host whose methods throw: the native side must clear each exception and go on.
public final class ThrowingHost {
    public static void cancelLocalNotification() {
        Calls.add("cancelLocalNotification");
        throw new IllegalStateException("cancel failed");
    }

    public static void showLocalNotification(String message, int delay, int id, String sound) {
        Calls.add("showLocalNotification", message, delay, id, sound);
        throw new IllegalStateException("show failed");
    }

    public static String getVersionNo() {
        throw new IllegalStateException("no version");
    }

    public static void postTweet(String text, String path) {
        Calls.add("postTweet", text, path);
        throw new IllegalStateException("offline");
    }
}
