package org.kiraru.alarm.test;

import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.regex.Pattern;

// Loads libkiraru_jni.so into this JVM and drives it through the host class.
//   java -Xcheck:jni JniHostTest HOST_CLASS LIBKIRARU_JNI LIBKIRARU_JNI_TEST
public final class JniHostTest {
    static final String[] HOST_METHODS = {"cancelLocalNotification", "showLocalNotification",
            "getVersionNo", "C2JavaEvent", "postTweet", "line", "facebook", "saveGallery"};
    static final String[][] SHARE_KINDS = {
            {"tw", "postTweet"}, {"ln", "line"}, {"fb", "facebook"}, {"no", "saveGallery"}};
    static final String MESSAGE = "はいしゃ🦷 ９時です";
    static final String SHARE_TEXT = "きらるちゃん📷 #kiraru";
    static final String SHARE_PATH = "/tmp/ScreenShot20260901080000.png";

    static Class<?> host;
    static int failures = 0;

    static void check(boolean ok, String what) {
        if (!ok) {
            failures++;
            System.out.println("FAIL: " + what);
        }
    }

    static void expect(Object expected, Object actual, String what) {
        check(expected == null ? actual == null : expected.equals(actual),
                what + ": expected <" + expected + "> got <" + actual + ">");
    }

    static long now() {
        return System.currentTimeMillis() / 1000;
    }

    static int runMainThreadQueue() throws Exception {
        return (Integer) host.getMethod("runMainThreadQueue").invoke(null);
    }

    // Schedules 1 and 2 ahead: 3 rings of slot 1 five minutes apart, 1 ring of slot 2.
    static void saveSchedules() {
        NativeTest.saveSchedule(1, now() + 3600, MESSAGE, 109, 3, 5);
        NativeTest.saveSchedule(2, now() + 7200, "", 110, 1, 1);
    }

    static List<Calls.Call> only(List<Calls.Call> calls, String method) {
        List<Calls.Call> out = new ArrayList<>();
        for (Calls.Call c : calls) {
            if (c.method.equals(method)) out.add(c);
        }
        return out;
    }

    // A re-posting: the withdrawal first, then the four rings with ids 1..4 in order, the texts,
    // the delays and the voices' sound paths intact.
    static void checkReposting(List<Calls.Call> calls, String thread, String what) {
        check(calls.size() == 5, what + ": 5 calls, got " + calls);
        if (calls.size() != 5) return;
        expect("cancelLocalNotification", calls.get(0).method, what + ": first call");
        Pattern sound = Pattern.compile("characters/kiraru/sounds/kiraru_(\\d{3})\\.mp3");
        for (int i = 1; i < 5; ++i) {
            Calls.Call c = calls.get(i);
            expect("showLocalNotification", c.method, what + ": call " + i);
            expect(i, c.args.get(2), what + ": id of post " + i);
            expect(i < 4 ? MESSAGE : "スケジュールメッセージ2", c.args.get(0), what + ": message " + i);
            String path = (String) c.args.get(3);
            check(sound.matcher(path).matches(), what + ": sound path " + path);
            expect(i < 4 ? "characters/kiraru/sounds/kiraru_109.mp3"
                         : "characters/kiraru/sounds/kiraru_110.mp3", path, what + ": sound " + i);
            expect(thread, c.thread, what + ": thread of post " + i);
        }
        int first = (Integer) calls.get(1).args.get(1);
        check(first > 3500 && first <= 3660, what + ": first delay " + first);
        expect(first + 300, calls.get(2).args.get(1), what + ": first snooze");
        expect(first + 600, calls.get(3).args.get(1), what + ": second snooze");
    }

    static void repostings() {
        saveSchedules();
        Calls.take();
        NativeTest.repost(false);
        checkReposting(Calls.take(), "main", "re-posting");
        // Ids start at 1 again after each withdrawal.
        NativeTest.repost(false);
        checkReposting(Calls.take(), "main", "second re-posting");
        // A native thread the JVM has never seen is attached before it calls.
        NativeTest.repost(true);
        checkReposting(Calls.take(), "kiraru-native", "re-posting from a native thread");
    }

    static void versionAndPicker() {
        Calls.take();
        expect(Calls.version, NativeTest.versionNo(), "version text");
        NativeTest.pickPicture();
        List<Calls.Call> calls = Calls.take();
        expect(2, calls.size(), "getVersionNo and C2JavaEvent calls");
        expect("C2JavaEvent", calls.get(calls.size() - 1).method, "picker call");
    }

    static void sharing() {
        for (String[] kind : SHARE_KINDS) {
            Calls.take();
            check(NativeTest.post(SHARE_TEXT, kind[0], SHARE_PATH), "post " + kind[0] + " is true");
            List<Calls.Call> calls = Calls.take();
            expect(1, calls.size(), "post " + kind[0] + " calls");
            expect(kind[1], calls.get(0).method, "post " + kind[0] + " method");
            expect(Arrays.asList(SHARE_TEXT, SHARE_PATH), calls.get(0).args, "post " + kind[0] + " args");
        }
        check(!NativeTest.post(SHARE_TEXT, "xx", SHARE_PATH), "unknown kind is false");
        expect(0, Calls.take().size(), "unknown kind calls nothing");
    }

    // Everything the native side can call, against a host class lacking `missing` (null: none).
    static void everyCall(Class<?> cls, String missing) {
        NativeTest.useHostClass(cls);
        Calls.take();
        NativeTest.repost(false);
        List<Calls.Call> reposting = Calls.take();
        expect(missing != null && missing.equals("cancelLocalNotification") ? 0 : 1,
                only(reposting, "cancelLocalNotification").size(), cls.getName() + ": cancels");
        expect(missing != null && missing.equals("showLocalNotification") ? 0 : 4,
                only(reposting, "showLocalNotification").size(), cls.getName() + ": posts");
        String version = NativeTest.versionNo();
        expect("getVersionNo".equals(missing) ? "" : Calls.version, version, cls.getName() + ": version");
        NativeTest.pickPicture();
        for (String[] kind : SHARE_KINDS) {
            expect(!kind[1].equals(missing), NativeTest.post(SHARE_TEXT, kind[0], SHARE_PATH),
                    cls.getName() + ": post " + kind[0]);
        }
        List<Calls.Call> rest = Calls.take();
        for (String m : HOST_METHODS) {
            if (m.equals("cancelLocalNotification") || m.equals("showLocalNotification")) continue;
            expect(m.equals(missing) ? 0 : 1, only(rest, m).size(), cls.getName() + ": calls of " + m);
        }
    }

    static void missingMethods() throws Exception {
        for (String m : HOST_METHODS) {
            everyCall(Class.forName("org.kiraru.alarm.test.Without_" + m), m);
        }
        // Right names, wrong signatures: nothing may be called.
        NativeTest.useHostClass(WrongSignatures.class);
        Calls.take();
        NativeTest.repost(false);
        expect("", NativeTest.versionNo(), "wrong signatures: version");
        NativeTest.pickPicture();
        for (String[] kind : SHARE_KINDS) {
            check(!NativeTest.post(SHARE_TEXT, kind[0], SHARE_PATH), "wrong signatures: post " + kind[0]);
        }
        expect(0, Calls.take().size(), "wrong signatures: calls");
        // Methods that throw: each exception is cleared, the re-posting goes on.
        NativeTest.useHostClass(ThrowingHost.class);
        NativeTest.repost(false);
        List<Calls.Call> calls = Calls.take();
        expect(5, calls.size(), "throwing host: every call still made");
        expect("", NativeTest.versionNo(), "throwing host: version");
        check(NativeTest.post(SHARE_TEXT, "tw", SHARE_PATH), "throwing host: post was called");
        check(!NativeTest.post(SHARE_TEXT, "ln", SHARE_PATH), "throwing host: line is missing");
        Calls.take();
        NativeTest.useHostClass(null);
        everyCall(host, null);
    }

    // The host's call back from a thread of its own reaches the app only through the
    // main-thread queue.
    static void pickedPictureCallBack() throws Exception {
        final String path = "/home/ユーザー/Pictures/ねこ🐱.png";
        final Method java2c = host.getMethod("Java2CEvent", String.class);
        Thread picker = new Thread(() -> {
            try {
                java2c.invoke(null, path);
            } catch (Exception e) {
                throw new RuntimeException(e);
            }
        }, "picker");
        picker.start();
        picker.join();
        expect(0, NativeTest.pickedCount(), "nothing delivered before the queue runs");
        expect(1, runMainThreadQueue(), "tasks run");
        expect(1, NativeTest.pickedCount(), "delivered once");
        expect(path, NativeTest.pickedPicture(), "picked path");
        expect(0, runMainThreadQueue(), "queue empty afterwards");
    }

    public static void main(String[] args) throws Exception {
        host = Class.forName(args[0]);
        System.load(args[1]);
        System.load(args[2]);
        String[] names = {"repostings", "versionAndPicker", "sharing", "missingMethods",
                "pickedPictureCallBack"};
        for (String name : names) {
            int before = failures;
            try {
                JniHostTest.class.getDeclaredMethod(name).invoke(null);
            } catch (Throwable t) {
                failures++;
                System.out.println("FAIL: " + name + " threw " + t.getCause());
            }
            System.out.println((failures == before ? "ok   " : "FAIL ") + name);
        }
        System.out.println(failures == 0 ? "all passed" : failures + " failure(s)");
        System.exit(failures == 0 ? 0 : 1);
    }
}
