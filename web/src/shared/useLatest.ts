import { useLayoutEffect, useRef, type RefObject } from 'react';

/**
 * The newest value of something a long-lived handler reads: a window key
 * listener registered once, or async work that resumes after an answer and
 * must see the screen as it stands then, not as it stood when it started.
 * Written after each commit, never during render, so an abandoned render
 * leaves no trace in it.
 */
export function useLatest<T>(value: T): RefObject<T> {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}
