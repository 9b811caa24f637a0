// The browser's clock, in milliseconds, and a wake at a deadline that can be called off.
export const browserClock = {
  now: () => performance.now(),
  after(deadline, wake) {
    const id = setTimeout(wake, Math.max(0, deadline - performance.now()));
    return () => clearTimeout(id);
  },
};
