import { describe, expect, it } from 'vitest';
import { csvText } from '../../shared/csv';
import { auditRows, salesReport } from './fixtures';
import {
  auditBill,
  auditEntry,
  auditFilters,
  averageBill,
  filterAudit,
  gstTable,
  profitOf,
  showsGst,
  slowestSellers,
  tabCsv,
  type TabId,
} from './report';

const audit = auditRows.map(auditEntry);
const csvOf = (tab: TabId, rows = audit) => {
  const { kind, header, rows: body } = tabCsv(tab, salesReport, rows);
  return { kind, text: csvText(header, body) };
};

describe('the sales figures of a period', () => {
  it('averages the bill, rounds it, and counts 0 without bills', () => {
    expect(averageBill(salesReport)).toBe(34900);
    expect(averageBill({ ...salesReport, orders: 7, total: 1000 })).toBe(143);
    expect(averageBill({ ...salesReport, orders: 0, total: 0 })).toBe(0);
  });

  it('takes purchases and expenses off the net sales, down to a loss', () => {
    expect(profitOf(salesReport)).toBe(104700 - 70000 - 40000);
  });

  it.each([
    ['on, with tax', { gst_enabled: '1' }, 4753, true],
    ['off, with tax from before it was switched off', { gst_enabled: '0' }, 4753, true],
    ['off, without tax', { gst_enabled: '0' }, 0, false],
    ['unset, without tax', {}, 0, true],
  ])('shows the GST tab when GST is %s', (_, settings, tax, shown) => {
    expect(showsGst(settings, { ...salesReport, tax })).toBe(shown);
  });

  it('lists the eight slowest sellers only past five items, equal counts in the report order', () => {
    expect(slowestSellers(salesReport.byItem).map((row) => `${row.name} · ${row.count}`)).toEqual([
      'Lassi · 1',
      'Masala Chai · 1',
      'Chaas · 1',
      'Jeera Rice · 2',
      'Papad · 2',
      'Dal Fry · 3',
      'Paneer Tikka · 4',
      'Gulab Jamun · 5',
    ]);
    expect(slowestSellers(salesReport.byItem.slice(0, 5))).toEqual([]);
  });
});

describe('GST tables', () => {
  it('splits each row with the odd paisa to SGST, and the total splits the summed tax', () => {
    const { lines, total } = gstTable(salesReport.byTax);
    expect(lines.map((line) => [line.name, line.cgst, line.sgst])).toEqual([
      ['GST 5%', 500, 501],
      ['GST 18%', 1800, 1800],
      ['GST 12%', 76, 76],
    ]);
    expect(total).toMatchObject({ taxable: 41287, tax: 4753, cgst: 2376, sgst: 2377 });
    const odd = gstTable([
      { name: 'a', rate: 5, taxable: 100, tax: 1 },
      { name: 'b', rate: 5, taxable: 100, tax: 1 },
    ]);
    // Each row's halves are 0 + 1; summed they would read 0 + 2.
    expect(odd.lines.map((line) => [line.cgst, line.sgst])).toEqual([[0, 1], [0, 1]]);
    expect(odd.total).toMatchObject({ cgst: 1, sgst: 1 });
  });

  it('has no total row without rows', () => {
    expect(gstTable([])).toEqual({ lines: [], total: null });
  });
});

describe('the audit tab', () => {
  it('counts each filter as the rows it shows', () => {
    const counts = Object.fromEntries(auditFilters.map((f) => [f.id, filterAudit(audit, f.id).map((row) => row.id)]));
    expect(counts).toEqual({ all: [7, 6, 5, 4, 3], cancel: [], discount: [4], modified: [6, 5], nc: [], cash: [7] });
  });

  it('names the bill by number, else by order id, else a dash', () => {
    expect(audit.map(auditBill)).toEqual(['—', '#41', 'LM-0040', 'LM-0039', '—']);
  });
});

describe('CSV files of the tabs', () => {
  it('writes the sales summary with English labels, payments and days', () => {
    expect(csvOf('sales')).toEqual({
      kind: 'sales-summary',
      text: [
        'Metric,Value',
        'Bills,3',
        'Gross,1000.00',
        'Discount,50.00',
        'Service charge,20.00',
        'Tax,47.53',
        'Packing/Delivery,30.00',
        'Round off,-0.53',
        'Net sale,1047.00',
        'Tips,15.00',
        'NC bills,1',
        'NC value,80.00',
        'Cancelled,1',
        'Credit given,300.00',
        'Credit received,100.00',
        'Payment: Cash,600.00',
        'Payment: UPI,447.00',
        'Day 2026-03-01,800.00',
        'Day 2026-03-02,247.00',
      ].join('\n'),
    });
  });

  it.each<[TabId, string, string]>([
    ['tables', 'table-sales', 'Type,Name,Bills,Amount\nArea,AC Hall,2,800.00\nTable,T1,1,500.00\nTable,T2,1,300.00'],
    ['staff', 'staff-sales', 'Role,Name,Bills,Amount\nCaptain,Ravi,2,800.00\nCashier,Asha,2,600.00\nCashier,Manoj,1,447.00'],
    [
      'gst',
      'gst',
      'Group,GST %,Taxable value,CGST,SGST,Total GST\nGST 5%,5,200.20,5.00,5.01,10.01\nGST 18%,18,200.00,18.00,18.00,36.00\n' +
        'GST 12%,12,12.67,0.76,0.76,1.52\n996331,5,200.20,5.00,5.01,10.01',
    ],
    [
      'profit',
      'profit',
      'Line,Amount\nNet sales,1047.00\nPurchases,700.00\nExpenses,400.00\nExpense: Gas,250.00\nExpense: Vegetables,150.00\nProfit,-53.00',
    ],
  ])('writes the %s tab', (tab, kind, text) => {
    expect(csvOf(tab)).toEqual({ kind, text });
  });

  it('guards a detail that would run as a formula, but not a plain negative number, and quotes commas', () => {
    expect(csvOf('audit', filterAudit(audit, 'all')).text.split('\n')).toEqual([
      'When,Action,Bill,Amount,Detail,By,Approved by',
      '2026-03-02 21:10:00,Pay out,,500.00,"Milk, 20 litres",Asha,Asha',
      "2026-03-02 20:00:00,Removed sent item,41,120.00,'-2 Paneer Tikka,Ravi,Meera",
      '2026-03-02 19:30:00,Reprint,LM-0040,0.00,-150,Asha,',
      '2026-03-01 22:00:00,Discount,LM-0039,50.00,,Asha,Meera',
      "2026-03-01 21:00:00,price_fix,,0.00,'=1+1,,",
    ]);
  });

  it('saves only the rows of the chosen audit filter', () => {
    expect(csvOf('audit', filterAudit(audit, 'modified')).text.split('\n')).toHaveLength(3);
  });
});
