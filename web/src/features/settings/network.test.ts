import { describe, expect, it } from 'vitest';
import type { LanInfo } from '../../shared/records';
import { deviceAddresses, firewallBlocks, offNote, unavailableReason } from './network';

describe('what the waiter-app tab shows for each answer of the network service', () => {
  const cases: Array<{ name: string; info: LanInfo | null; addresses: boolean; note: string; firewall: boolean }> = [
    { name: 'serving', info: { running: true, ip: '192.168.1.7', port: 8787, firewall: true }, addresses: true, note: '', firewall: false },
    { name: 'no LAN address', info: { running: true, ip: null, port: 8787 }, addresses: false, note: 'This PC is not connected to a Wi-Fi / LAN network.', firewall: false },
    { name: 'port held by another program', info: { running: false, ip: '192.168.1.7', port: null, error: 'Port 8787 is used by another program.', portInUse: 8787 }, addresses: false, note: 'Another program is using port {port}. Choose another port below and save.', firewall: false },
    { name: 'could not start', info: { running: false, ip: '192.168.1.7', port: null, error: 'The waiter app could not start on port 80: Permission denied.' }, addresses: false, note: 'Not running: {error}', firewall: false },
    { name: 'switched off', info: { running: false, ip: '192.168.1.7', port: 8787 }, addresses: false, note: 'The local server is off. Turn it on below and save.', firewall: false },
    { name: 'no answer', info: null, addresses: false, note: 'The local server is off. Turn it on below and save.', firewall: false },
    { name: 'firewall blocks', info: { running: true, ip: '10.0.0.2', port: 9000, firewall: false }, addresses: true, note: '', firewall: true },
    { name: 'firewall unknown', info: { running: true, ip: '10.0.0.2', port: 9000, firewall: null }, addresses: true, note: '', firewall: false },
  ];
  it.each(cases)('$name', ({ info, addresses, note, firewall }) => {
    expect(deviceAddresses(info) !== null).toBe(addresses);
    if (!addresses) expect(offNote(info).text).toBe(note);
    expect(firewallBlocks(info)).toBe(firewall);
  });

  it('builds both addresses from the served address', () => {
    expect(deviceAddresses({ running: true, ip: '10.0.0.2', port: 9000 })).toEqual({
      waiter: 'http://10.0.0.2:9000/',
      kitchen: 'http://10.0.0.2:9000/kds',
    });
  });

  it('carries the admission code the counter shows in both addresses', () => {
    expect(deviceAddresses({ running: true, ip: '10.0.0.2', port: 9000 }, '0f3a9c')).toEqual({
      waiter: 'http://10.0.0.2:9000/?admit=0f3a9c',
      kitchen: 'http://10.0.0.2:9000/kds?admit=0f3a9c',
    });
  });
});

describe("why the connect dialog has no code to show", () => {
  it.each([
    { info: null, failure: 'Command lan_info failed', want: 'Command lan_info failed' },
    { info: { running: true, ip: null, port: 8787, error: 'ignored' }, failure: null, want: 'This PC is not connected to a Wi-Fi / LAN network.' },
    { info: { running: false, ip: null, port: null, error: 'Port 8787 is used by another program.', portInUse: 8787 }, failure: null, want: 'Another program is using port {port}. Choose another port in Settings → {tab}.' },
    { info: { running: false, ip: null, port: null, error: 'Permission denied' }, failure: null, want: 'Local server error: {error}' },
    { info: { running: false, ip: null, port: null }, failure: null, want: 'The local server is off. Turn it on in Settings → {tab}.' },
  ])('$want', ({ info, failure, want }) => {
    expect(unavailableReason(info, failure, 'Waiter app').text).toBe(want);
  });

  it('names the port held and the tab to change it on', () => {
    expect(unavailableReason({ running: false, error: 'x', portInUse: 8787 }, null, 'Waiter app').values).toEqual({ port: 8787, tab: 'Waiter app' });
  });
});
