import { afterEach, describe, expect, it, vi } from 'vitest';
import { CommandError, headerValue, invoke } from './bridge';
import { errorCause, errorKind, errorText } from './errors';

afterEach(() => vi.unstubAllGlobals());

function answer(status: number, body: string, type = 'application/json', headers: Record<string, string> = {}) {
  vi.stubGlobal('fetch', vi.fn(async () => new Response(body, { status, headers: { 'content-type': type, ...headers } })));
  return globalThis.fetch as unknown as ReturnType<typeof vi.fn>;
}

describe('command bridge', () => {
  it('sends the body as bytes, never as a Blob, to the encoded command path', async () => {
    const fetch = answer(200, '{"ok":true}');
    await expect(invoke('get_settings', { a: 'मराठी' })).resolves.toEqual({ ok: true });
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe('/ipc/get_settings');
    expect(init.method).toBe('POST');
    expect(init.body).toBeInstanceOf(Uint8Array);
    expect(JSON.parse(new TextDecoder().decode(init.body))).toEqual({ a: 'मराठी' });
    await invoke('plugin:window|maximize');
    expect(fetch.mock.calls[1][0]).toBe('/ipc/plugin%3Awindow%7Cmaximize');
  });

  it('rejects with the program sentence unchanged', async () => {
    answer(400, JSON.stringify('Wrong PIN.'));
    const failure = await invoke('login', { pin: '0000' }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(CommandError);
    expect(failure).toMatchObject({ command: 'login', message: 'Wrong PIN.' });
    expect(errorText(failure)).toBe('Wrong PIN.');
  });

  it.each([
    ['the kind the program names', { 'x-lumvaro-error-kind': 'conflict' }, 'conflict'],
    ['none when it names none', {}, null],
    ['none for a name it does not know', { 'x-lumvaro-error-kind': 'Conflict' }, null],
  ])('a refusal carries %s', async (_, headers, want) => {
    answer(400, JSON.stringify('This order was changed.'), 'application/json', headers);
    const failure = await invoke('save_order').catch((e: unknown) => e);
    expect([errorKind(failure), errorText(failure)]).toEqual([want, 'This order was changed.']);
  });

  it.each([
    ['a printer that reset the connection', { 'x-lumvaro-error-cause': 'printer_reset' }, 'printer_reset'],
    ['a printer that took part of it', { 'x-lumvaro-error-cause': 'printer_took_part' }, 'printer_took_part'],
    ['none when it names none', {}, null],
    ['none for a name it does not know', { 'x-lumvaro-error-cause': 'printer_on_fire' }, null],
  ])('a refusal carries its cause beside its kind: %s', async (_, headers, want) => {
    answer(400, JSON.stringify('Kitchen printer stopped.'), 'application/json', { 'x-lumvaro-error-kind': 'refused', ...headers });
    const failure = await invoke('print_escpos').catch((e: unknown) => e);
    expect([errorKind(failure), errorCause(failure), errorText(failure)]).toEqual(['refused', want, 'Kitchen printer stopped.']);
  });

  it('an empty answer is null; bytes come back as bytes', async () => {
    answer(200, '');
    await expect(invoke('save_settings')).resolves.toBeNull();
    answer(200, 'LVCB1', 'application/octet-stream');
    const bytes = await invoke<ArrayBuffer>('cloud_backup_file');
    expect(new TextDecoder().decode(bytes)).toBe('LVCB1');
  });

  it('percent-encodes header values that are not plain ASCII', () => {
    expect(headerValue('bill-12.png')).toBe('bill-12.png');
    expect(headerValue('बिल 5%.png')).toBe('%E0%A4%AC%E0%A4%BF%E0%A4%B2 5%25.png');
    expect(decodeURIComponent(headerValue('बिल\n.png'))).toBe('बिल\n.png');
  });
});

describe('error text', () => {
  it.each([
    ['a text unchanged', 'Only running orders can be cancelled.', 'Only running orders can be cancelled.'],
    ['an error gives its message', new Error('boom'), 'boom'],
    ['anything else its JSON', { code: 7 }, '{"code":7}'],
  ])('%s', (_, value, want) => {
    expect(errorText(value)).toBe(want);
  });
});
