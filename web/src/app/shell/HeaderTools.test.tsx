// @vitest-environment jsdom
import { getByRole } from '@testing-library/dom';
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { marathi } from '../../shared/i18n/dictionary';
import { SessionContext } from '../../shared/session';
import { domRoot, settle, stubCommands, testSession } from '../../shared/testing';
import { maybeButton } from '../../shared/testQueries';
import { AlertsChip } from './HeaderTools';
import type { HeaderStatus, User } from '../../shared/records';

const cashier: User = { id: 4, name: 'Ravi', role: 'cashier', active: 1, permissions: '' };
const quiet: HeaderStatus = {
  kotsNew: 0,
  kotsPreparing: 0,
  kotsReady: 0,
  todaySales: 0,
  todayBills: 0,
  runningOrders: 0,
  lastBackup: '2026-03-03 23:00:01',
  pinGuessing: false,
};
const dom = domRoot();

async function show(status: HeaderStatus, language = 'en') {
  stubCommands((command) => (command === 'get_settings' ? { printer_type: 'dialog', language } : null));
  await dom.render(
    <SessionContext.Provider value={testSession(cashier)}>
      <AlertsChip status={status} />
    </SessionContext.Provider>,
  );
  await settle();
}

// The chip is read out as "Alerts: 1 …", in either language.
const chip = () => maybeButton(new RegExp(`^(Alerts|${marathi.Alerts}):`), dom.container);

describe('the header alert of many wrong PINs', () => {
  it('shows while the network service sees them, to whoever is at the counter', async () => {
    await show(quiet);
    expect(chip()).toBeNull();
    await show({ ...quiet, pinGuessing: true });
    expect(chip()?.title).toBe('Many wrong PINs from the restaurant network');
    await act(async () => chip()!.click());
    expect(getByRole(document.body, 'dialog').textContent).toContain(
      'New phones wait their turn to log in; phones already logged in work as usual.',
    );
  });

  it('speaks Marathi', async () => {
    await show({ ...quiet, pinGuessing: true }, 'mr');
    expect(chip()?.title).toBe('रेस्टॉरंटच्या नेटवर्कवरून बरेच चुकीचे PIN');
  });
});
