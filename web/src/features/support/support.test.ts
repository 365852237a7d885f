import { describe, expect, it } from 'vitest';
import { joinableSession } from './support';

describe('a support session the user can join', () => {
  it.each([
    ['a meeting over https', { kind: 'link', link: 'https://meet.example.in/x', note: 'Ravi' }, 'https://meet.example.in/x'],
    ['a meeting over plain http', { kind: 'link', link: 'http://meet.example.in/x' }, null],
    ['a script address', { kind: 'link', link: 'javascript:alert(1)' }, null],
    ['a meeting without address', { kind: 'link' }, null],
    ['a remote-assistance code', { kind: 'quick-assist', code: '123456' }, null],
    ['no session', null, null],
    ['an answer that is no object', 'link', null],
  ])('%s', (_, session, link) => {
    expect(joinableSession(session)?.link ?? null).toBe(link);
  });

  it('keeps the note and drops one that is not text', () => {
    expect(joinableSession({ kind: 'link', link: 'https://m.in/', note: 'Ask for Ravi' })?.note).toBe('Ask for Ravi');
    expect(joinableSession({ kind: 'link', link: 'https://m.in/', note: 7 })?.note).toBeUndefined();
  });
});
