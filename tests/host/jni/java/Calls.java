package org.kiraru.alarm.test;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

// What the test hosts were called with, in order, with the calling thread's name.
public final class Calls {
    public static final class Call {
        public final String method;
        public final List<Object> args;
        public final String thread;

        Call(String method, List<Object> args, String thread) {
            this.method = method;
            this.args = args;
            this.thread = thread;
        }

        @Override
        public String toString() {
            return method + args + " on " + thread;
        }
    }

    public static volatile String version = "1.4.0 (テスト版 ✨🐰)";
    private static final List<Call> calls = new ArrayList<>();

    public static synchronized void add(String method, Object... args) {
        calls.add(new Call(method, Arrays.asList(args), Thread.currentThread().getName()));
    }

    public static synchronized List<Call> take() {
        List<Call> taken = new ArrayList<>(calls);
        calls.clear();
        return taken;
    }

    private Calls() {}
}
