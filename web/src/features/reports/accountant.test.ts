// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { AccountsRow } from '../../shared/records';
import { exportBill, folderOf, gstRateSummaryCsv, gstRegisterCsv, ledgerNames, tallyXml, xmlText } from './accountant';
import { salesReport } from './fixtures';

const bill = (over: Partial<AccountsRow>): AccountsRow => ({
  id: 0, subtotal: 0, discountAmount: 0, serviceCharge: 0, packingCharge: 0, deliveryCharge: 0, creditPaid: 0,
  day: '2026-03-01', billNo: '', orderType: 'dine_in', customerName: '', customerPhone: '',
  taxAmount: 0, roundOff: 0, total: 0, tip: 0, isNc: 0, isCredit: 0, pays: '{}', ...over,
});

// Two days: a cash bill, a UPI bill with a tip and a negative round-off, a no-charge
// bill, then a credit bill with no payments and a card bill partly paid in points.
const rows: AccountsRow[] = [
  bill({ billNo: 'LM-0001', customerName: 'Sharma & Sons <VIP>\u0007', customerPhone: '9822012345', taxAmount: 500, total: 10500, pays: '{"cash":10500}' }),
  bill({ billNo: 'LM-0002', orderType: 'takeaway', customerName: 'पाटील', taxAmount: 101, roundOff: -40, total: 2081, tip: 100, pays: '{"upi":2181}' }),
  bill({ billNo: 'LM-0003', customerName: '=cmd', isNc: 1, total: 0, pays: '' }),
  bill({ day: '2026-03-02', billNo: 'LM-0004', orderType: 'delivery', taxAmount: 101, total: 5101, isCredit: 1, pays: 'not json' }),
  bill({ day: '2026-03-02', billNo: 'LM-0005', total: 3500, pays: '{"card":3000,"loyalty":500}' }),
];
const bills = rows.map(exportBill);
const settings = { tally_company: ' हॉटेल साई & Sons <Pune>\u0001 ', tally_cash: 'Cash & Bank', tally_upi: '   ' };

const entry = (name: string, yes: boolean, amount: string) =>
  `<ALLLEDGERENTRIES.LIST><LEDGERNAME>${name}</LEDGERNAME><ISDEEMEDPOSITIVE>${yes ? 'Yes' : 'No'}</ISDEEMEDPOSITIVE>` +
  `<AMOUNT>${amount}</AMOUNT></ALLLEDGERENTRIES.LIST>`;
const voucherHead = (d8: string) => [
  '<TALLYMESSAGE xmlns:UDF="TallyUDF"><VOUCHER VCHTYPE="Sales" ACTION="Create" OBJVIEW="Accounting Voucher View">',
  `<DATE>${d8}</DATE><VOUCHERTYPENAME>Sales</VOUCHERTYPENAME><VOUCHERNUMBER>LM-${d8}</VOUCHERNUMBER>`,
];

describe('the accounting import file', () => {
  it('writes one balanced voucher per day, escaped, with forbidden characters dropped and no-charge bills left out', () => {
    expect(tallyXml(bills, settings)).toBe(
      [
        '<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>',
        '<REQUESTDESC><REPORTNAME>Vouchers</REPORTNAME><STATICVARIABLES><SVCURRENTCOMPANY>हॉटेल साई &amp; Sons &lt;Pune&gt;' +
          '</SVCURRENTCOMPANY></STATICVARIABLES></REQUESTDESC>',
        '<REQUESTDATA>',
        ...voucherHead('20260301'),
        '<NARRATION>Lumvaro sales 2026-03-01: 2 bills (LM-0001 to LM-0002)</NARRATION>',
        '<PERSISTEDVIEW>Accounting Voucher View</PERSISTEDVIEW>',
        entry('Cash &amp; Bank', true, '-105.00'),
        entry('UPI Collections', true, '-21.81'),
        entry('Sales', false, '120.20'),
        entry('Output CGST', false, '3.00'),
        entry('Output SGST', false, '3.01'),
        entry('Round Off', true, '-0.40'),
        entry('Staff Tips Payable', false, '1.00'),
        '</VOUCHER></TALLYMESSAGE>',
        ...voucherHead('20260302'),
        '<NARRATION>Lumvaro sales 2026-03-02: 2 bills (LM-0004 to LM-0005)</NARRATION>',
        '<PERSISTEDVIEW>Accounting Voucher View</PERSISTEDVIEW>',
        entry('Card Collections', true, '-30.00'),
        entry('Loyalty Points Redeemed', true, '-5.00'),
        entry('Credit Customers', true, '-51.01'),
        entry('Sales', false, '85.00'),
        entry('Output CGST', false, '0.50'),
        entry('Output SGST', false, '0.51'),
        '</VOUCHER></TALLYMESSAGE>',
        '</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>',
        '',
      ].join('\n'),
    );
  });

  it('opens in a strict XML parser, which refuses a raw control character', () => {
    const parse = (text: string) => new DOMParser().parseFromString(text, 'application/xml');
    expect(parse('<a>\u0007</a>').getElementsByTagName('parsererror')).toHaveLength(1);
    const named = { ...settings, tally_sales: 'बिक्री\u0001 & <Food>' };
    const doc = parse(tallyXml(bills, named));
    expect(doc.getElementsByTagName('parsererror')).toHaveLength(0);
    expect(doc.getElementsByTagName('VOUCHER')).toHaveLength(2);
    expect(doc.getElementsByTagName('LEDGERNAME')[2].textContent).toBe('बिक्री & <Food>');
    // Every voucher balances: debits are negative, credits positive.
    for (const voucher of doc.getElementsByTagName('VOUCHER')) {
      const paise = [...voucher.getElementsByTagName('AMOUNT')].map((node) => Math.round(Number(node.textContent) * 100));
      expect(paise.reduce((sum, amount) => sum + amount, 0)).toBe(0);
    }
  });

  it.each<[string, AccountsRow[], string[]]>([
    [
      'a cash bill of 105.00 with 5.00 tax',
      [bill({ billNo: 'A1', taxAmount: 500, total: 10500, pays: '{"cash":10500}' })],
      [entry('Cash', true, '-105.00'), entry('Sales', false, '100.00'), entry('Output CGST', false, '2.50'), entry('Output SGST', false, '2.50')],
    ],
    [
      'a credit bill with no payments and a tip',
      [bill({ billNo: 'A1', total: 10000, tip: 500, isCredit: 1, pays: '' })],
      [entry('Credit Customers', true, '-105.00'), entry('Sales', false, '100.00'), entry('Staff Tips Payable', false, '5.00')],
    ],
    [
      'two bills of 1.01 tax each',
      [
        bill({ billNo: 'A1', taxAmount: 101, total: 1101, pays: '{"cash":1101}' }),
        bill({ billNo: 'A2', taxAmount: 101, total: 1101, pays: '{"cash":1101}' }),
      ],
      [entry('Cash', true, '-22.02'), entry('Sales', false, '20.00'), entry('Output CGST', false, '1.00'), entry('Output SGST', false, '1.02')],
    ],
    [
      'a positive round-off',
      [bill({ billNo: 'A1', roundOff: 30, total: 1030, pays: '{"other":1030}' })],
      [entry('Other Receipts', true, '-10.30'), entry('Sales', false, '10.00'), entry('Round Off', false, '0.30')],
    ],
  ])('enters %s', (_, day, entries) => {
    const lines = tallyXml(day.map(exportBill), {}).split('\n');
    expect(lines.filter((line) => line.startsWith('<ALLLEDGERENTRIES.LIST>'))).toEqual(entries);
  });

  it('writes no voucher for a period of no-charge bills, and no company without a name', () => {
    expect(tallyXml([exportBill(bill({ billNo: 'N1', isNc: 1 }))], { tally_company: '  ' })).toBe(
      [
        '<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>',
        '<REQUESTDESC><REPORTNAME>Vouchers</REPORTNAME></REQUESTDESC>',
        '<REQUESTDATA>',
        '</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>',
        '',
      ].join('\n'),
    );
  });

  it('reads each ledger from its setting, trimmed, or its default', () => {
    expect(ledgerNames({ tally_sales: '  Food Sales ', tally_tips: '' })).toMatchObject({
      tally_sales: 'Food Sales',
      tally_tips: 'Staff Tips Payable',
      tally_cash: 'Cash',
    });
  });

  it('escapes the five special characters and drops what XML 1.0 forbids, keeping tabs and line feeds', () => {
    expect(xmlText(`a&b<c>d"e'f\u0000g\u001Fh\tI\nJ\uFFFEk\uD800l😀`)).toBe('a&amp;b&lt;c&gt;d&quot;e&apos;fgh\tI\nJkl😀');
  });
});

describe('the GST files', () => {
  it('lists every bill in the register, the no-charge bill with no taxable value', () => {
    expect(gstRegisterCsv(bills).split('\n')).toEqual([
      'Date,Bill no,Type,Customer,Phone,Taxable value,CGST,SGST,Round off,Bill total,Tip,Cash,UPI,Card,Other,Loyalty points,Credit due,Status',
      '2026-03-01,LM-0001,dine_in,Sharma & Sons <VIP>\u0007,9822012345,100.00,2.50,2.50,0.00,105.00,0.00,105.00,0.00,0.00,0.00,0.00,0.00,Paid',
      '2026-03-01,LM-0002,takeaway,पाटील,,20.20,0.50,0.51,-0.40,20.81,1.00,0.00,21.81,0.00,0.00,0.00,0.00,Paid',
      "2026-03-01,LM-0003,dine_in,'=cmd,,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,Complimentary (NC)",
      '2026-03-02,LM-0004,delivery,,,50.00,0.50,0.51,0.00,51.01,0.00,0.00,0.00,0.00,0.00,0.00,51.01,Credit',
      '2026-03-02,LM-0005,dine_in,,,35.00,0.00,0.00,0.00,35.00,0.00,0.00,0.00,30.00,0.00,5.00,0.00,Paid',
    ]);
  });

  it('sums by GST rate and then by HSN code', () => {
    expect(gstRateSummaryCsv(salesReport).split('\n')).toEqual([
      'By,Group / HSN,GST %,Taxable value,CGST,SGST,Total GST',
      'GST rate,GST 5%,5,200.20,5.00,5.01,10.01',
      'GST rate,GST 18%,18,200.00,18.00,18.00,36.00',
      'GST rate,GST 12%,12,12.67,0.76,0.76,1.52',
      'GST rate,Service charge,5,20.00,0.50,0.50,1.00',
      'HSN,996331,5,200.20,5.00,5.01,10.01',
      'HSN,Service charge,5,20.00,0.50,0.50,1.00',
    ]);
  });

  it("adds up, each list with the service charge's GST, to the register's GST of an evening with a service charge and a discount", () => {
    // Two dine-in bills of one evening: 10 % service charge, one of them 10 % off.
    const evening = [
      bill({ billNo: 'LM-0101', subtotal: 1100000, serviceCharge: 110000, taxAmount: 60500, total: 1270500, pays: '{"cash":1270500}' }),
      bill({ billNo: 'LM-0102', subtotal: 1000000, discountAmount: 100000, serviceCharge: 90000, taxAmount: 49500, total: 1039500, pays: '{"upi":1039500}' }),
    ].map(exportBill);
    const report = {
      ...salesReport,
      tax: 110000,
      byTax: [{ name: 'GST 5%', rate: 5, taxable: 2000000, tax: 100000 }],
      byHsn: [
        { name: '996331', rate: 5, taxable: 1250000, tax: 62500 },
        { name: 'No HSN', rate: 5, taxable: 750000, tax: 37500 },
      ],
      serviceChargeTax: { name: 'Service charge', rate: 5, taxable: 200000, tax: 10000 },
    };
    const register = evening.reduce((sum, b) => sum + b.cgst + b.sgst, 0);
    const summary = gstRateSummaryCsv(report).split('\n').slice(1);
    const total = (by: string) =>
      summary.filter((row) => row.startsWith(`${by},`)).reduce((sum, row) => sum + Math.round(Number(row.split(',')[6]) * 100), 0);
    expect(register).toBe(110000);
    expect(total('GST rate')).toBe(register);
    expect(total('HSN')).toBe(register);
    expect(summary).toContain('GST rate,Service charge,5,2000.00,50.00,50.00,100.00');
    expect(gstRateSummaryCsv({ ...report, serviceChargeTax: { ...report.serviceChargeTax, taxable: 0, tax: 0 } })).not.toContain('Service charge');
  });

  it.each([
    ['/home/owner/Documents/Lumvaro Exports/tally-sales-2026-03-01.xml', '/home/owner/Documents/Lumvaro Exports'],
    ['C:\\Users\\owner\\Documents\\Lumvaro Exports\\tally.xml', 'C:\\Users\\owner\\Documents\\Lumvaro Exports'],
  ])('shows the folder of %s', (path, folder) => {
    expect(folderOf(path)).toBe(folder);
  });
});
