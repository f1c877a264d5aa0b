// The minute a person waits before a new code can be requested. The deadline outlives the code step,
// so leaving it and coming back within the minute keeps the first request's countdown.
import { useCallback, useEffect, useRef, useState } from 'react';

export const resendDelayMs = 60_000;

export function useResendCountdown(running: boolean) {
  const deadline = useRef(0);
  const [seconds, setSeconds] = useState(0);

  const recompute = useCallback(() => {
    setSeconds(Math.max(0, Math.ceil((deadline.current - Date.now()) / 1000)));
  }, []);

  useEffect(() => {
    if (!running) return;
    recompute();
    const timer = setInterval(recompute, 1000);
    // Timers of hidden pages are slowed down; the count is right again the moment the page shows.
    document.addEventListener('visibilitychange', recompute);
    return () => {
      clearInterval(timer);
      document.removeEventListener('visibilitychange', recompute);
    };
  }, [running, recompute]);

  const start = useCallback(() => {
    deadline.current = Date.now() + resendDelayMs;
    recompute();
  }, [recompute]);

  const pending = useCallback(() => deadline.current > Date.now(), []);

  return { seconds, start, pending };
}
