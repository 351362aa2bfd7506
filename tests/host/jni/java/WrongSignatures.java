package org.kiraru.alarm.test;

// Every host method under its name but with another signature: none of them may be called.
public final class WrongSignatures {
    public static void cancelLocalNotification(int unused) {
        Calls.add("wrong cancelLocalNotification");
    }

    public static void showLocalNotification(String message, long delay, int id, String sound) {
        Calls.add("wrong showLocalNotification");
    }

    public static Object getVersionNo() {
        Calls.add("wrong getVersionNo");
        return "wrong";
    }

    public void C2JavaEvent() {  // not static
        Calls.add("wrong C2JavaEvent");
    }

    public static boolean postTweet(String text, String path) {
        Calls.add("wrong postTweet");
        return true;
    }

    public static void line(String text) {
        Calls.add("wrong line");
    }

    public static void facebook(byte[] text, String path) {
        Calls.add("wrong facebook");
    }

    public static void saveGallery(String text, Object path) {
        Calls.add("wrong saveGallery");
    }
}
