package org.kiraru.alarm.bench;

// Host methods that do nothing, so the benchmark measures the crossing alone.
public final class BenchHost {
    public static void empty() {}

    public static void showLocalNotification(String message, int delay, int id, String sound) {}

    private BenchHost() {}
}
