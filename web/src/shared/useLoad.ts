import { useCallback, useContext, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { errorText } from './errors';
import { EventHubContext } from './eventHub';

export interface LoadOptions {
  /** Load again whenever a waiter phone or the kitchen display changes something (on unless switched off). */
  refreshOnChange?: boolean;
  /** Also load again every so many milliseconds while the screen is shown. */
  everyMs?: number;
  /** While a new key loads, keep showing the previous key's answer (a search as it is typed). */
  keepPrevious?: boolean;
}

export interface LoadState<T> {
  /** The newest answer for the current key; undefined until it arrives. */
  data: T | undefined;
  /** The sentence of the newest failure, '' when the newest load succeeded or none ended yet. */
  error: string;
  /** Loads again; resolves once the answer is shown (or the failure is). */
  reload: () => Promise<void>;
}

interface Answer<T> {
  key: string;
  data?: T;
  error: string;
}

/**
 * Everything a screen reads from the program, loaded one way: on first show
 * and whenever `key` changes, after a change from a phone, and on a timer when
 * asked. Requests may answer out of order; only the newest one's answer is
 * applied, so a slow old answer never replaces a newer one. A `key` of null
 * loads nothing (and shows nothing).
 */
export function useLoad<T>(key: string | null, fetch: () => Promise<T>, options: LoadOptions = {}): LoadState<T> {
  const { refreshOnChange = true, everyMs, keepPrevious = false } = options;
  const hub = useContext(EventHubContext);
  const tick = refreshOnChange ? (hub?.tick ?? 0) : 0;
  // The key and reader of the newest commit, for loads that a timer or an event starts.
  const latest = useRef({ key, fetch });
  useLayoutEffect(() => {
    latest.current = { key, fetch };
  });
  const sequence = useRef(0);
  const [answer, setAnswer] = useState<Answer<T> | null>(null);
  const [previous, setPrevious] = useState<T | undefined>(undefined);

  const reload = useCallback((): Promise<void> => {
    const wanted = latest.current.key;
    if (wanted === null) return Promise.resolve();
    const ticket = ++sequence.current;
    // Only the newest request may change the screen; a new key starts a newer one at once.
    const newest = () => ticket === sequence.current;
    return latest.current.fetch().then(
      (data) => {
        if (!newest()) return;
        setAnswer({ key: wanted, data, error: '' });
        setPrevious(() => data);
      },
      (error: unknown) => {
        if (!newest()) return;
        const text = errorText(error);
        // A failed refresh keeps what was shown for the same key, with the failure beside it.
        setAnswer((before) => (before?.key === wanted ? { ...before, error: text } : { key: wanted, error: text }));
      },
    );
  }, []);

  useEffect(() => {
    if (key !== null) void reload();
  }, [key, tick, reload]);

  useEffect(() => {
    if (key === null || !everyMs) return;
    const timer = setInterval(() => void reload(), everyMs);
    return () => clearInterval(timer);
  }, [key, everyMs, reload]);

  const current = answer !== null && answer.key === key;
  return {
    data: current && 'data' in answer ? answer.data : keepPrevious && key !== null ? previous : undefined,
    error: current ? answer.error : '',
    reload,
  };
}
