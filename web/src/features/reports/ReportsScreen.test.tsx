// @vitest-environment jsdom
import { getAllByRole, getByRole } from '@testing-library/dom';
import { act } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { localDate } from '../../shared/dates';
import { domRoot, settle, stubCommands, typeInto, type CommandArgs } from '../../shared/testing';
import { button, clickAndSettle, field, maybeTab, region, tab } from '../../shared/testQueries';
import { auditRows, salesReport } from './fixtures';
import { ReportsScreen } from './ReportsScreen';
import type { SalesReport } from '../../shared/records';

const dom = domRoot();
let calls: Array<[string, CommandArgs]>;
let settings: Record<string, string>;
let answer: (command: string, args: CommandArgs) => unknown;

beforeEach(() => {
  calls = [];
  settings = { gst_enabled: '1' };
  answer = (command) => (command === 'sales_report' ? salesReport : command === 'list_audit' ? { rows: auditRows, more: 0, counts: {} } : null);
  stubCommands((command, args) => {
    calls.push([command, args]);
    if (command === 'get_settings') return settings;
    if (command === 'save_settings') {
      settings = { ...settings, ...(args.settings as Record<string, string>) };
      return null;
    }
    if (command === 'save_export') return `/home/owner/Documents/Lumvaro Exports/${String(args.fileName)}`;
    return answer(command, args);
  });
});

const doc = () => dom.container.ownerDocument;
const panel = () => getByRole(doc().body, 'tabpanel');

async function mount() {
  await dom.render(<ReportsScreen />);
  await settle();
}

describe('the reports screen', () => {
  it("loads today's report and audit together and shows the sales cards", async () => {
    await mount();
    const today = localDate();
    expect(calls.filter(([c]) => c === 'sales_report' || c === 'list_audit')).toEqual([
      ['sales_report', { from: today, to: today }],
      ['list_audit', { from: today, to: today, limit: 500 }],
    ]);
    expect(button('Today').getAttribute('aria-pressed')).toBe('true');
    expect(panel().textContent).toContain('Net Sale₹1,047.00');
    expect(panel().textContent).toContain('avg ₹349.00');
    expect(tab('Audit').textContent).toBe('Audit5');
  });

  it('an audit longer than the tab counts every entry and says how many more there are', async () => {
    const counts = { pay_out: 1, void_item: 1, reprint: 1, discount: 1, nc: 1, cancel: 1195 };
    answer = (command, args) =>
      command === 'sales_report' ? salesReport : command === 'list_audit' ? { rows: args.limit === 500 ? auditRows : [], more: 1195, counts } : null;
    await mount();
    expect(tab('Audit').textContent).toBe('Audit1200');
    await clickAndSettle(tab('Audit'));
    expect(panel().querySelector('.reports-more')?.textContent).toBe('and 1195 more entries: choose a shorter period to see them');
    expect(button(/^Cancelled\s*1195$/)).toBeDefined();
  });

  it('hides the GST tab and the tax card with GST off and no tax in the period', async () => {
    settings = { gst_enabled: '0' };
    answer = (command) => (command === 'sales_report' ? { ...salesReport, tax: 0 } : []);
    await mount();
    expect(maybeTab('GST')).toBeNull();
    expect(panel().textContent).not.toContain('Tax collected');
  });

  it('shows the answer for the newest period even when an older one arrives later', async () => {
    const held: Array<() => void> = [];
    answer = (command, args) => {
      if (command !== 'sales_report') return [];
      const report: SalesReport = { ...salesReport, orders: args.from === localDate() ? 22 : 11, total: 0 };
      // The first request (today) answers only when released, after the second.
      return args.from === localDate() ? new Promise((done) => held.push(() => done(report))) : report;
    };
    await dom.render(<ReportsScreen />);
    await clickAndSettle(button('Yesterday'));
    expect(panel().textContent).toContain('Bills11');
    await act(async () => held.forEach((release) => release()));
    await settle();
    expect(panel().textContent).toContain('Bills11');
  });

  // One bill, one entry: the count's word follows the language's plural rule.
  it.each([
    ['en', 'Sales', 'Payment modes', ['Cash2 bills₹600.00', 'UPI1 bill₹447.00']],
    ['en', 'Profit', 'Expenses by category', ['Gas1 entry₹250.00', 'Vegetables2 entries₹150.00']],
    ['mr', 'विक्री', 'पेमेंटचे प्रकार', ['रोख2 बिले₹600.00', 'UPI1 बिल₹447.00']],
    ['mr', 'नफा', 'श्रेणीनुसार खर्च', ['Gas1 नोंद₹250.00', 'Vegetables2 नोंदी₹150.00']],
  ] as const)('in %s, the %s tab counts the rows of %s by the plural rule', async (language, tabName, title, want) => {
    settings = { ...settings, language };
    await mount();
    await clickAndSettle(tab(tabName));
    expect(getAllByRole(region(title), 'listitem').map((row) => row.textContent)).toEqual(want);
  });

  it('shows the failure in the screen', async () => {
    answer = (command) => {
      if (command === 'sales_report') throw new Error('The database is busy. Try again.');
      return [];
    };
    await mount();
    expect(doc().querySelector('[role="alert"]')?.textContent).toBe('The database is busy. Try again.');
  });

  it('saves the shown tab as CSV under its kind and period', async () => {
    await mount();
    await clickAndSettle(tab('Staff'));
    await clickAndSettle(button('Export CSV'));
    const today = localDate();
    expect(calls.filter(([c]) => c === 'save_export')).toEqual([
      [
        'save_export',
        {
          fileName: `staff-sales-${today}-to-${today}.csv`,
          content: 'Role,Name,Bills,Amount\nCaptain,Ravi,2,800.00\nCashier,Asha,2,600.00\nCashier,Manoj,1,447.00',
        },
      ],
    ]);
  });
});

describe('the accountant export', () => {
  it('saves the ledger names, then the three files in order, and shows the folder', async () => {
    answer = (command) => {
      if (command === 'accounts_export')
        return [{ day: '2026-03-01', billNo: 'LM-1', orderType: 'dine_in', taxAmount: 500, roundOff: 0, total: 10500, tip: 0, isNc: 0, isCredit: 0, pays: '{"cash":10500}' }];
      return command === 'sales_report' ? salesReport : [];
    };
    await mount();
    await clickAndSettle(button('For accountant'));
    await clickAndSettle(button('Tally ledger names (ask your accountant)'));
    const cash = field(/^Cash ledger/);
    expect(cash.value).toBe('Cash');
    await typeInto(cash, 'Cash & Bank');
    calls = [];
    await clickAndSettle(button('Save the 3 files'));
    const today = localDate();
    expect(calls.map(([c, args]) => (c === 'save_export' ? `${c} ${String(args.fileName)}` : c))).toEqual([
      'save_settings',
      'get_settings',
      'accounts_export',
      `save_export tally-sales-${today}.xml`,
      `save_export gst-sales-register-${today}.csv`,
      'sales_report',
      `save_export gst-rate-summary-${today}.csv`,
    ]);
    expect(settings).toMatchObject({ tally_cash: 'Cash & Bank', tally_sales: 'Sales', tally_company: '' });
    expect(String(calls[3][1].content)).toContain('<LEDGERNAME>Cash &amp; Bank</LEDGERNAME>');
    expect(doc().querySelector('[role="status"]')?.textContent).toBe('1 bill exported to /home/owner/Documents/Lumvaro Exports');
  });
});
