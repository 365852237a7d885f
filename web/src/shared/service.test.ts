import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  cloudRequest,
  httpsAddress,
  kCloudFailed,
  kCloudTimeoutMs,
  kCloudUnreachable,
  kNoAccountKey,
  kNotHttps,
  parseJson,
  reportRequest,
  serviceAddressAllowed,
  serviceBase,
  serviceIdentity,
  serviceRequest,
} from './service';

const kKey = 'acct-7731-secret';
const settings = { account_key: `  ${kKey}\t`, service_url: 'https://svc.example.in//', restaurant_name: 'Green Leaf' };

interface Sent {
  url: string;
  init: RequestInit;
}

/** A fetch that records what it is sent and answers `answer` (or never, when `answer` is 'stall'). */
function fakeFetch(answer: (() => Response) | 'stall' | 'offline') {
  const sent: Sent[] = [];
  const fetch = vi.fn((url: string, init: RequestInit) => {
    sent.push({ url, init });
    if (answer === 'offline') return Promise.reject(new TypeError('Failed to fetch'));
    if (answer === 'stall') {
      return new Promise<Response>((_, reject) => {
        init.signal?.addEventListener('abort', () => reject(init.signal?.reason));
      });
    }
    return Promise.resolve(answer());
  });
  vi.stubGlobal('fetch', fetch);
  return sent;
}
const json = (status: number, value: unknown) => () => new Response(JSON.stringify(value), { status });

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('where the service lives', () => {
  it.each([
    [{ service_url: 'https://svc.example.in' }, 'https://svc.example.in'],
    [{ service_url: '  https://svc.example.in///  ' }, 'https://svc.example.in'],
    [{ service_url: 'https://svc.example.in/base/' }, 'https://svc.example.in/base'],
    [{ service_url: '   ' }, 'https://cloud.lumvaro.in'],
    [{}, 'https://cloud.lumvaro.in'],
  ])('%j has the base %s', (given, base) => {
    expect(serviceBase(given)).toBe(base);
  });

  it.each([
    ['https://svc.example.in', true, true],
    ['https://svc.example.in', false, true],
    ['http://localhost:8788', true, true],
    ['http://localhost:8788', false, false],
    ['http://svc.example.in', true, false],
    ['http://127.0.0.1:8788', true, false],
    ['http://localhost.evil.example:8788', true, false],
    ['ftp://svc.example.in', true, false],
    ['javascript:alert(1)', true, false],
    ['svc.example.in', true, false],
  ])('%s may carry the key (local service allowed: %s): %s', (address, local, allowed) => {
    expect(serviceAddressAllowed(address, local)).toBe(allowed);
  });

  it.each([
    ['https://svc.example.in/b/42', 'https://svc.example.in/b/42'],
    ['  https://svc.example.in/m  ', 'https://svc.example.in/m'],
    ['http://svc.example.in/b/42', null],
    ['javascript:alert(1)', null],
    ['data:text/html,<b>x</b>', null],
    ['', null],
    [42, null],
  ])('an address %j from the service is used as %j', (value, used) => {
    expect(httpsAddress(value)).toBe(used);
  });

  it('refuses to send the key to a plain-http address', async () => {
    const sent = fakeFetch(json(200, {}));
    const plain = { account_key: kKey, service_url: 'http://svc.example.in' };
    await expect(cloudRequest(plain, '/api/backup/list', '{}', true, 'json')).rejects.toThrow(kNotHttps);
    await expect(serviceRequest(plain, '/api/menu/unpublish', {})).rejects.toThrow(kNotHttps);
    await expect(reportRequest(plain, '/api/report', {})).rejects.toThrow(kNotHttps);
    expect(sent).toEqual([]);
  });
});

describe('identity of a report', () => {
  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'Windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5)', 'macOS'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'other'],
  ])('%s is %s', (agent, os) => {
    expect(serviceIdentity(settings, agent)).toEqual({ key: kKey, appVersion: '1.3.6', os, outlet: 'Green Leaf' });
  });

  it('has empty texts for a missing key and name', () => {
    expect(serviceIdentity({}, 'X11')).toEqual({ key: '', appVersion: '1.3.6', os: 'other', outlet: '' });
  });
});

describe('cloud requests', () => {
  it('send the trimmed key, the version and the body type in headers', async () => {
    const sent = fakeFetch(json(200, []));
    await expect(cloudRequest(settings, '/api/backup/list', '{}', true, 'json')).resolves.toEqual([]);
    const bytes = new Uint8Array([1, 2, 3]);
    const upload = fakeFetch(json(200, { ok: true }));
    await cloudRequest(settings, '/api/backup/upload', bytes, false, 'json');
    expect(sent[0].url).toBe('https://svc.example.in/api/backup/list');
    expect(sent[0].init.method).toBe('POST');
    expect(sent[0].init.headers).toEqual({ 'x-lumvaro-key': kKey, 'x-app-version': '1.3.6', 'content-type': 'application/json' });
    expect(sent[0].init.body).toBe('{}');
    expect(upload[0].init.headers).toMatchObject({ 'content-type': 'application/octet-stream' });
    expect(upload[0].init.body).toBe(bytes);
  });

  it('answer bytes unchanged when asked for bytes', async () => {
    fakeFetch(() => new Response(new Uint8Array([0x1f, 0x8b, 0, 255]), { status: 200 }));
    expect([...(await cloudRequest(settings, '/api/backup/download', '{"date":"2026-12-14"}', true, 'bytes'))]).toEqual([0x1f, 0x8b, 0, 255]);
  });

  it.each([
    ['no key', { ...settings, account_key: '  ' }, json(200, []), kNoAccountKey],
    ['no network', settings, 'offline' as const, kCloudUnreachable],
    ['a refusal with a text', settings, json(403, { error: 'This account is paused.' }), 'This account is paused.'],
    ['a refusal without one', settings, json(500, { message: 'x' }), kCloudFailed],
    ['a refusal that is not JSON', settings, () => new Response('<html>502</html>', { status: 502 }), kCloudFailed],
    ['an answer nested too deeply', settings, () => new Response('['.repeat(100) + ']'.repeat(100), { status: 200 }), kCloudFailed],
  ])('fail on %s with the sentence the panel shows', async (_, given, answer, sentence) => {
    fakeFetch(answer);
    await expect(cloudRequest(given, '/api/backup/list', '{}', true, 'json')).rejects.toThrow(sentence);
  });

  it('end after their time-out when the service never answers', async () => {
    vi.useFakeTimers();
    fakeFetch('stall');
    const request = cloudRequest(settings, '/api/backup/upload', new Uint8Array([1]), false, 'json');
    const settled = expect(request).rejects.toThrow(kCloudUnreachable);
    await vi.advanceTimersByTimeAsync(kCloudTimeoutMs - 1);
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    await settled;
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('service requests', () => {
  it('put the key first in the JSON body and answer the parsed object', async () => {
    const sent = fakeFetch(json(200, { url: 'https://svc.example.in/m/1' }));
    await expect(serviceRequest(settings, '/api/menu/publish', { menu: { items: [] } })).resolves.toEqual({ url: 'https://svc.example.in/m/1' });
    expect(sent[0].url).toBe('https://svc.example.in/api/menu/publish');
    expect(sent[0].init.headers).toEqual({ 'content-type': 'application/json' });
    expect(sent[0].init.body).toBe(`{"key":"${kKey}","menu":{"items":[]}}`);
  });

  it.each([
    [json(400, { error: 'Menu too large.' }), 'Menu too large.'],
    [json(500, {}), 'Request failed'],
    [() => new Response('oops', { status: 502 }), 'Request failed'],
  ])('fail on a refusal with its text', async (answer, sentence) => {
    fakeFetch(answer);
    await expect(serviceRequest(settings, '/api/feedback/list', { since: '' })).rejects.toThrow(sentence);
  });

  it('read an unreadable success as an empty object', async () => {
    fakeFetch(() => new Response('not json', { status: 200 }));
    await expect(serviceRequest(settings, '/api/menu/unpublish', {})).resolves.toEqual({});
  });

  it.each([
    [undefined, 6_000],
    [15_000, 15_000],
  ])('end after the time-out given (%s), with its timer cleared', async (given, ms) => {
    vi.useFakeTimers();
    fakeFetch('stall');
    const request = serviceRequest(settings, '/api/feedback/link', { billNo: 'A1' }, given);
    const settled = expect(request).rejects.toThrow('The request timed out.');
    await vi.advanceTimersByTimeAsync(ms - 1);
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    await settled;
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('report requests', () => {
  it('send JSON to the handed-over service and fail on a refusal with its status', async () => {
    const sent = fakeFetch(json(200, { ok: true }));
    await expect(reportRequest(settings, '/api/usage', { ...serviceIdentity(settings, 'X11'), days: 7 })).resolves.toEqual({ ok: true });
    expect(sent[0].url).toBe('https://svc.example.in/api/usage');
    expect(JSON.parse(String(sent[0].init.body))).toMatchObject({ key: kKey, days: 7 });
    fakeFetch(json(429, { error: 'slow down' }));
    await expect(reportRequest(settings, '/api/report', {})).rejects.toThrow(/^HTTP 429$/);
  });

  it('end after 15 seconds', async () => {
    vi.useFakeTimers();
    fakeFetch('stall');
    const settled = expect(reportRequest(settings, '/api/support', {})).rejects.toThrow();
    await vi.advanceTimersByTimeAsync(15_000);
    await settled;
  });
});

describe('the account key', () => {
  it('never appears in an error text or on the console, even when the service echoes it', async () => {
    const logged: unknown[] = [];
    for (const method of ['log', 'info', 'warn', 'error', 'debug'] as const) {
      vi.spyOn(console, method).mockImplementation((...args: unknown[]) => void logged.push(...args));
    }
    const messages: string[] = [];
    const echo = json(401, { error: `Unknown key ${kKey}` });
    for (const attempt of [
      () => cloudRequest(settings, '/api/backup/list', '{}', true, 'json'),
      () => serviceRequest(settings, '/api/feedback/list', {}),
      () => reportRequest(settings, '/api/report', {}),
    ]) {
      for (const answer of [echo, 'offline' as const]) {
        fakeFetch(answer);
        await attempt().catch((error: Error) => messages.push(error.message + String(error.stack)));
      }
    }
    expect(messages).toHaveLength(6);
    expect(messages.join('\n')).not.toContain(kKey);
    expect(messages[0]).toContain('Unknown key •••');
    expect(JSON.stringify(logged)).not.toContain(kKey);
    vi.restoreAllMocks();
  });
});

describe('reading answers', () => {
  it.each([
    ['{"a":[1,{"b":"[[[["}]}', 32, true],
    ['[[[]]]', 3, true],
    ['[[[[]]]]', 3, false],
    ['{"s":"\\"{{{{"}', 1, true],
  ])('%s within depth %i: %s', (text, depth, readable) => {
    if (readable) expect(() => parseJson(text, depth)).not.toThrow();
    else expect(() => parseJson(text, depth)).toThrow('nested too deeply');
  });
});
