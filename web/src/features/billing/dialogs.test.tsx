// @vitest-environment jsdom
import { getByRole } from '@testing-library/dom';
import { act, type ReactNode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { SessionContext, type Session } from '../../shared/session';
import { domRoot, settle as settled, stubCommands, testSession, typeInto as type } from '../../shared/testing';
import { button, click, field, isOff } from '../../shared/testQueries';
import { CustomerDialog } from './CustomerDialog';
import { DiscountDialog } from './DiscountDialog';
import { ChargesDialog } from './ChargesDialog';
import { makeCartLine, makeCoupon } from './fixtures';
import { MoveTableDialog } from './MoveTableDialog';
import { PartPaymentDialog } from './PartPaymentDialog';
import { ReasonDialog } from './ReasonDialog';
import { SplitDialog } from './SplitDialog';
import type { CustomerFields, Discount } from './types';
import type { Customer, User } from '../../shared/records';

const cashier: User = { id: 2, name: 'Asha', role: 'cashier', active: true, permissions: '' };
let approve: ReturnType<typeof vi.fn<Session['approve']>>;
let applyManual: ReturnType<typeof vi.fn<(discount: Discount) => Promise<boolean>>>;
const dom = domRoot();

beforeEach(() => {
  stubCommands(() => ({}));
  approve = vi.fn<Session['approve']>(async () => cashier);
  applyManual = vi.fn(async () => true);
});

async function show(dialog: ReactNode) {
  const session = testSession(cashier, { level: () => 'approval', approve });
  await dom.render(<SessionContext.Provider value={session}>{dialog}</SessionContext.Provider>);
}

const modal = () => getByRole(document.body, 'dialog');
/** The field whose label starts with `label` (a hint may follow it). */
const fieldNamed = (label: string) => field(new RegExp(`^${label}`), modal());

describe('PartPaymentDialog', () => {
  it('settles only at exactly the total; Rest fills what is open', async () => {
    const onSettle = vi.fn(async () => false);
    const onClose = vi.fn();
    await show(<PartPaymentDialog total={50000} onSettle={onSettle} onClose={onClose} />);
    const settle = button('Settle ₹500.00');
    expect(isOff(settle)).toBe(true);

    await type(fieldNamed('Cash'), '300');
    await type(fieldNamed('UPI'), '199');
    expect(modal().textContent).toContain('Remaining ₹1.00');
    expect(isOff(settle)).toBe(true);

    await type(fieldNamed('UPI'), '250');
    expect(modal().textContent).toContain('Excess ₹50.00');
    expect(isOff(settle)).toBe(true);

    await type(fieldNamed('UPI'), '');
    await click(button('Rest by Card', modal()));
    expect(fieldNamed('Card').value).toBe('200');
    expect(modal().textContent).toContain('Fully paid · Enter to settle');
    expect(isOff(settle)).toBe(false);

    // A failed settlement keeps the dialog open for another try.
    await click(settle);
    expect(onSettle).toHaveBeenCalledWith([
      { mode: 'cash', amount: 30000 },
      { mode: 'card', amount: 20000 },
      { mode: 'upi', amount: 0 },
      { mode: 'other', amount: 0 },
    ]);
    expect(onClose).not.toHaveBeenCalled();
    expect(isOff(settle)).toBe(false);

    onSettle.mockResolvedValueOnce(true);
    await click(settle);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

// The main button is off exactly while a problem is shown, and the problem is its description.
const saysWhy = (name: string | RegExp, problem: string | null) =>
  expect(isOff(button(name, document.body, { description: problem ?? '' }))).toBe(problem !== null);

describe('why a billing dialog cannot go ahead', () => {
  it.each([
    ['', '', 'The amounts must add up to ₹500.00.'],
    ['600', '-100', 'An amount cannot be below 0.'],
    ['300', '200', null],
  ])('part payment with cash %j and card %j says %j', async (cash, card, problem) => {
    await show(<PartPaymentDialog total={50000} onSettle={async () => false} onClose={() => {}} />);
    await type(field('Cash'), cash);
    await type(field('Card'), card);
    saysWhy('Settle ₹500.00', problem);
  });

  it.each([
    ['blanks', 'Type a reason.', '  '],
    ['a few words', null, 'Guest left'],
    ['500 characters between blanks', null, ` ${'x'.repeat(500)} `],
    ['501 characters', 'A reason may have at most 500 characters; this one has 501.', 'x'.repeat(501)],
    ['501 Devanagari letters', 'A reason may have at most 500 characters; this one has 501.', 'क'.repeat(501)],
  ])('a reason of %s says %j, and only a reason it takes is confirmed', async (_, problem, reason) => {
    const onConfirm = vi.fn();
    await show(<ReasonDialog title="Cancel order" label="Reason" placeholder="" confirmText="Cancel order" onConfirm={onConfirm} onClose={() => {}} />);
    await type(field('Reason'), reason);
    saysWhy('Cancel order', problem);
    await click(button('Cancel order', modal()));
    expect(onConfirm).toHaveBeenCalledTimes(problem === null ? 1 : 0);
  });

  it.each([
    [0, 'Choose at least one item for the new bill.'],
    [3, 'Leave at least one item on this bill.'],
    [1, null],
  ])('a split taking %i of 3 says %j', async (taken, problem) => {
    await show(<SplitDialog lines={[makeCartLine('a', { name: 'Lassi', qty: 3 })]} onCreate={() => {}} onClose={() => {}} />);
    for (let i = 0; i < taken; i++) await click(button('One more Lassi'));
    saysWhy(/^Create new bill/, problem);
  });

  it.each([
    ['-10', 'A charge or tip cannot be below 0.'],
    ['20', null],
  ])('a tip of %j says %j', async (tip, problem) => {
    await show(<ChargesDialog orderType="dine_in" charges={{ packing: 0, delivery: 0, tip: 0 }} onApply={() => {}} onClose={() => {}} />);
    await type(field(/^Tip/), tip);
    saysWhy('Apply', problem);
  });

  it('moving the order asks for a table until one is chosen', async () => {
    stubCommands((command) => (command === 'list_tables' ? [{ id: 4, name: 'T4' }] : []));
    await show(<MoveTableDialog currentTableId={null} onMove={() => {}} onClose={() => {}} />);
    await settled();
    saysWhy('Move', 'Choose a free table.');
    const table = field<HTMLSelectElement>('Table');
    await act(async () => {
      table.value = '4';
      table.dispatchEvent(new Event('change', { bubbles: true }));
    });
    saysWhy('Move', null);
  });
});

describe('DiscountDialog', () => {
  const coupon = makeCoupon({ code: 'BIG500', kind: 'flat', value: 100, minBill: 50000 });
  const none = { type: 'percent' as const, value: 0, code: '' };

  it('holds a discount above the bill and says why', async () => {
    const onApply = vi.fn();
    await show(<DiscountDialog discount={none} subtotal={50000} coupons={[]} applyManual={applyManual} onApply={onApply} onClose={() => {}} />);
    const held = (why: string | null) => {
      const apply = button('Apply discount');
      expect([isOff(apply), getByRole(modal(), 'button', { name: 'Apply discount', description: why ?? '' })]).toEqual([why !== null, apply]);
    };
    await click(button('Flat (₹)'));
    const value = fieldNamed('Discount');
    await type(value, '600');
    held('A discount cannot be more than the bill (₹500.00).');
    await click(button('Apply discount'));
    expect(applyManual).not.toHaveBeenCalled();
    await type(value, '500');
    held(null);
    await click(button('Percent (%)'));
    await type(value, '101');
    held('A discount cannot be more than 100%.');
    expect(onApply).not.toHaveBeenCalled();
  });

  it.each([
    ['not approved, or not saved', false],
    ['approved and saved with the order', true],
  ])('hands a manual discount to the screen, which applies it: %s', async (_, applied) => {
    const onApply = vi.fn();
    const onClose = vi.fn();
    applyManual.mockResolvedValueOnce(applied);
    await show(<DiscountDialog discount={none} subtotal={50000} coupons={[]} applyManual={applyManual} onApply={onApply} onClose={onClose} />);
    await click(button('Flat (₹)'));
    await type(fieldNamed('Discount'), '30');
    await click(button('Apply discount'));
    expect(applyManual.mock.calls).toEqual([[{ type: 'flat', value: 30, code: '' }]]);
    // The screen set the discount it saved; the dialog sets nothing of its own.
    expect(onApply).not.toHaveBeenCalled();
    expect(onClose).toHaveBeenCalledTimes(applied ? 1 : 0);
    expect(fieldNamed('Discount').value).toBe('30');
  });

  it('takes a discount of 0 off without asking', async () => {
    const onApply = vi.fn();
    await show(<DiscountDialog discount={{ type: 'flat', value: 30, code: '' }} subtotal={50000} coupons={[]} applyManual={applyManual} onApply={onApply} onClose={() => {}} />);
    await type(fieldNamed('Discount'), '0');
    await click(button('Apply discount'));
    expect(onApply).toHaveBeenCalledWith({ type: 'flat', value: 0, code: '' });
    expect(applyManual).not.toHaveBeenCalled();
  });

  it('Enter in a blank coupon field asks for a code instead of taking the current discount off', async () => {
    const onApply = vi.fn();
    const happyHour = { type: 'percent' as const, value: 10, code: 'HAPPY' };
    await show(<DiscountDialog discount={happyHour} subtotal={60000} coupons={[coupon]} applyManual={applyManual} onApply={onApply} onClose={() => {}} />);
    const field = fieldNamed('Coupon code');
    act(() => field.focus());
    act(() => {
      field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    });
    expect(onApply).not.toHaveBeenCalled();
    expect(modal().textContent).toContain('Code not found.');
  });

  it('applies a valid code without approval and explains a refused one', async () => {
    const onApply = vi.fn();
    await show(<DiscountDialog discount={none} subtotal={40000} coupons={[coupon]} applyManual={applyManual} onApply={onApply} onClose={() => {}} />);
    await type(fieldNamed('Coupon code'), 'big500');
    expect(fieldNamed('Coupon code').value).toBe('BIG500');
    await click(button('Apply'));
    expect(modal().textContent).toContain('Needs a bill of ₹500.00+');
    expect(onApply).not.toHaveBeenCalled();

    await show(<DiscountDialog discount={none} subtotal={60000} coupons={[coupon]} applyManual={applyManual} onApply={onApply} onClose={() => {}} />);
    await click(button('BIG500 · ₹100'));
    expect(onApply).toHaveBeenCalledWith({ type: 'flat', value: 100, code: 'BIG500' });
    expect(applyManual).not.toHaveBeenCalled();
  });
});

describe('CustomerDialog', () => {
  const empty: CustomerFields = { name: '', phone: '', address: '', pax: 0, note: '', captainId: null };
  const regular: Customer = {
    id: 4,
    phone: '9876543210',
    name: 'Ravi Patil',
    address: 'Shivaji Nagar',
    notes: 'Likes a window table',
    createdAt: '2024-01-02 10:00:00',
    visits: 3,
    spent: 125000,
    lastVisit: '2024-06-01 20:15:00',
    due: 20000,
    points: 40,
  };

  it('looks up at exactly 10 characters, keeps a typed name and fills an empty address', async () => {
    const lookup = vi.fn(async (phone: string) => (phone === regular.phone ? regular : null));
    const onSave = vi.fn();
    await show(
      <CustomerDialog
        value={{ ...empty, name: 'Ravi' }}
        orderType="delivery"
        captainOn={false}
        staff={[]}
        lookup={lookup}
        onSave={onSave}
        onClose={() => {}}
      />,
    );
    const mobile = fieldNamed('Mobile');
    await type(mobile, '98765 4321');
    expect(mobile.value).toBe('987654321');
    expect(lookup).not.toHaveBeenCalled();

    await type(mobile, '9876543210');
    expect(lookup).toHaveBeenCalledWith('9876543210');
    expect(fieldNamed('Name').value).toBe('Ravi');
    expect(fieldNamed('Address').value).toBe('Shivaji Nagar');
    const card = modal().querySelector('[data-testid="customer-card"]')!.textContent;
    expect(card).toContain('3 visits');
    expect(card).toContain('Last 2024-06-01');
    expect(card).toContain('Due ₹200.00');

    // Leaving the field with a short number clears the card.
    await type(mobile, '98765');
    await act(async () => mobile.dispatchEvent(new FocusEvent('focusout', { bubbles: true })));
    expect(lookup).toHaveBeenLastCalledWith('98765');
    expect(modal().querySelector('[data-testid="customer-card"]')).toBeNull();

    // The screen looks the saved phone up; the dialog does not ask a second time.
    const asked = lookup.mock.calls.length;
    await click(button('Save'));
    expect(onSave).toHaveBeenCalledWith({ ...empty, name: 'Ravi', phone: '98765', address: 'Shivaji Nagar' });
    expect(lookup).toHaveBeenCalledTimes(asked);
  });
});
