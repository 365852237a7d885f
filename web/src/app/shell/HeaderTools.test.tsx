// @vitest-environment jsdom
import { getByRole } from '@testing-library/dom';
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { marathi } from '../../shared/i18n/dictionary';
import { makeKot, makeOrder } from '../../shared/fixtures';
import { useUnprinted } from '../../shared/print/UnprintedProvider';
import { SessionContext } from '../../shared/session';
import { domRoot, hookProbe, refusal, settle, stubCommands, testSession } from '../../shared/testing';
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

// A KOT or bill the printer did not take stays in the alerts, long after its
// toast is gone, until it is printed or the cashier lets it go.
describe('the header alerts of prints that failed', () => {
  const kot = makeKot({ id: 31, kotNo: 11, orderId: 12, tableName: '5', items: [{ name: 'Paneer Tikka', qty: 2, note: '', printerId: null }] });
  const settled = makeOrder({ id: 12, tableName: '5', billNo: 'LM0042', status: 'paid' });
  const counter = hookProbe(useUnprinted);
  let printerOn: boolean;
  let printed: string[];

  async function showKept(language = 'en') {
    printerOn = false;
    printed = [];
    stubCommands((command, args) => {
      switch (command) {
        case 'get_settings':
          return { printer_type: 'lan', printer_host: '10.0.0.5', language };
        case 'printer_ping':
          return true;
        case 'crud_list':
          return [];
        case 'get_order':
          return settled;
        case 'print_escpos': {
          if (!printerOn) return refusal('Bill printer (10.0.0.5:9100) did not answer.', 'refused');
          printed.push((args.lines as Array<{ text: string }>).map((line) => line.text).join('\n'));
          return null;
        }
        default:
          return null;
      }
    });
    await dom.render(
      <SessionContext.Provider value={testSession(cashier)}>
        <AlertsChip status={quiet} />
        <counter.Probe />
      </SessionContext.Provider>,
    );
    await settle();
    await act(async () => {
      counter.value()!.keep({ kind: 'kot', kot });
      counter.value()!.keep({ kind: 'bill', order: settled });
    });
  }

  const panel = () => getByRole(document.body, 'dialog', { name: /^(Alerts|सूचना)$/ });
  const press = async (name: string) => {
    await act(async () => getByRole(panel(), 'button', { name }).click());
    await settle();
  };

  it('names each, prints it once the printer answers, and lets it go when printed or dismissed', async () => {
    await showKept();
    expect(chip()?.textContent).toContain('2');
    await act(async () => chip()!.click());
    expect(panel().textContent).toContain('KOT #11 not printed');
    expect(panel().textContent).toContain('Bill LM0042 not printed');
    expect(panel().textContent).toContain('Table 5');

    await press('Print KOT #11');
    expect(printed).toEqual([]);
    expect(panel().textContent).toContain('The bill printer still did not print it.');
    expect(maybeButton('Print KOT #11', panel())).not.toBeNull();

    printerOn = true;
    await press('Print KOT #11');
    expect(printed).toHaveLength(1);
    expect(printed[0]).toContain('KOT #11');
    expect(printed[0]).toContain('Paneer Tikka');
    expect(panel().textContent).not.toContain('KOT #11');

    await press('Dismiss Bill LM0042');
    expect(printed).toHaveLength(1);
    expect(chip()).toBeNull();
  });

  it('speaks Marathi', async () => {
    await showKept('mr');
    await act(async () => chip()!.click());
    expect(panel().textContent).toContain('KOT #11: छपाई झाली नाही');
    expect(maybeButton('KOT #11 छापा', panel())).not.toBeNull();
    expect(maybeButton('बिल LM0042 काढून टाका', panel())).not.toBeNull();
  });
});
