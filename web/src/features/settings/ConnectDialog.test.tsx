// @vitest-environment jsdom
import { act } from 'react';
import { expect, it, vi } from 'vitest';
import { SessionContext } from '../../shared/session';
import { domRoot, settle, stubCommands, testSession } from '../../shared/testing';
import { ConnectDialog } from './ConnectDialog';

// Drawing a code needs a canvas, which jsdom has not: the address stands in for it.
vi.mock('qrcode', () => ({ default: { toDataURL: (text: string) => Promise.resolve(`data:text/plain,${text}`) } }));

const owner = { id: 1, name: 'Asha', role: 'owner' as const, active: 1, permissions: '' };
const dom = domRoot();

// A code lets phones in for ten minutes from when it was first shown, however
// often the dialog asks: the dialog asks again the moment the code it shows
// ends, so that the code on screen always lets a phone in.
it('shows the next admission code as soon as the one shown ends', async () => {
  // The first code has a tenth of a second left when the dialog opens.
  const codes = [
    { code: 'c0de0001', seconds: 0.1 },
    { code: 'c0de0002', seconds: 600 },
  ];
  let asked = 0;
  stubCommands((command) => {
    if (command === 'get_settings') return { captain_enabled: '1', kot_enabled: '1' };
    if (command === 'lan_info') return { running: true, ip: '192.168.1.5', port: 8787, firewall: true };
    if (command === 'lan_admission') return codes[Math.min(asked++, codes.length - 1)];
    return null;
  });
  await dom.render(
    <SessionContext.Provider value={testSession(owner)}>
      <ConnectDialog onClose={() => {}} />
    </SessionContext.Provider>,
  );
  await settle();
  const shown = (code: string) => dom.container.ownerDocument.body.textContent?.includes(`/?admit=${code}`) ?? false;
  // A machine busy with other work may take seconds to run the dialog's timer and draw the code; by
  // then the first code's tenth of a second may be over and the next drawn in its place, between two
  // looks. So every drawing is looked at as it comes, and the first code counts once it was drawn.
  const drawn = new Set<string>();
  const look = () => {
    for (const code of ['c0de0001', 'c0de0002']) if (shown(code)) drawn.add(code);
  };
  const watcher = new MutationObserver(look);
  watcher.observe(dom.container.ownerDocument.body, { subtree: true, childList: true, characterData: true });
  look();
  const busy = { timeout: 30_000 };
  await vi.waitFor(() => expect(drawn.has('c0de0001')).toBe(true), busy);
  await act(async () => new Promise((resolve) => setTimeout(resolve, 500)));
  await vi.waitFor(() => expect(shown('c0de0002')).toBe(true), busy);
  watcher.disconnect();
  expect(shown('c0de0001')).toBe(false);
  expect(asked).toBe(2);
});
