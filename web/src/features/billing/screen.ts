// Everything the billing screen holds, as one state changed only by events:
// the order draft, what was read when the screen opened, the customer record,
// the payment mode, the redemption, the open dialog and the table's other
// bills. Pure: the clock comes with each event, so the happy-hour rule is
// looked at exactly when the subtotal may have changed.
import { draftReducer, takesChanges, type Draft, type DraftEvent } from './draft';
import type { OpenDialog } from './actions';
import { subtotalOf } from './model';
import { currentOffer } from './offers';
import type { AddonGroup, Coupon, PayMode } from './types';
import type { Area, Category, Customer, Item, OrderSummary, User } from '../../shared/records';

/** What the screen reads once when it opens. */
export interface Reference {
  categories: Category[];
  items: Item[];
  areas: Area[];
  tableAreas: Map<number, number>;
  groups: Map<number, AddonGroup>;
  coupons: Coupon[];
  staff: User[];
}

export interface BillingState {
  draft: Draft;
  reference: Reference | null;
  /** The stored customer of the order's phone, once looked up. */
  record: Customer | null;
  payMode: PayMode;
  /** The customer whose points are being redeemed: another customer (or none) ends a redemption. */
  redeemFor: number | null;
  /** An action is running: the buttons wait for it. */
  busy: boolean;
  dialog: OpenDialog;
  /** The other bills of the table. */
  chips: OrderSummary[];
}

export type ScreenEvent =
  | DraftEvent
  | { type: 'referenceLoaded'; reference: Reference }
  | { type: 'specialChanged'; itemId: number; on: boolean }
  | { type: 'customerFound'; record: Customer | null }
  | { type: 'payModeChosen'; mode: PayMode }
  | { type: 'redeemToggled' }
  | { type: 'busySet'; busy: boolean }
  | { type: 'dialogOpened'; dialog: OpenDialog }
  /** Closes the dialog of this kind, when it is still the one open. */
  | { type: 'dialogClosed'; kind: NonNullable<OpenDialog>['kind'] }
  | { type: 'chipsLoaded'; chips: OrderSummary[] };

// What a bill that takes no changes still opens: another table, and the settled bill sent to the guest.
const kDialogsOfClosed: ReadonlySet<string> = new Set(['switch', 'whatsapp']);

/** An event and the moment it happened. */
export interface ScreenAction {
  event: ScreenEvent;
  now: Date;
}

export function initialScreen(draft: Draft): BillingState {
  return { draft, reference: null, record: null, payMode: 'cash', redeemFor: null, busy: false, dialog: null, chips: [] };
}

// The events after which the subtotal, or the offers known, may differ.
const kSubtotalEvents: ReadonlySet<ScreenEvent['type']> = new Set(['loaded', 'reloaded', 'saved', 'opened', 'added', 'qtySet', 'referenceLoaded']);

/** The happy-hour offer running at `now` applied to the draft, as the rules of the draft decide. */
function withOffer(state: BillingState, now: Date): BillingState {
  const coupons = state.reference?.coupons;
  if (!coupons) return state;
  const subtotal = subtotalOf(state.draft.cart);
  const draft = draftReducer(state.draft, {
    type: 'offerChecked',
    offer: currentOffer(coupons, subtotal, now),
    coupons,
    emptyBill: subtotal === 0,
  });
  return draft === state.draft ? state : { ...state, draft };
}

/** The coupon on the draft held to its minimum, as the program holds it when the order is saved. */
function withCouponMinimum(state: BillingState): BillingState {
  const coupons = state.reference?.coupons;
  if (!coupons) return state;
  const draft = draftReducer(state.draft, { type: 'couponChecked', coupons });
  return draft === state.draft ? state : { ...state, draft };
}

function apply(state: BillingState, event: ScreenEvent): BillingState {
  switch (event.type) {
    case 'referenceLoaded':
      return { ...state, reference: event.reference };
    case 'specialChanged': {
      const { reference } = state;
      if (!reference) return state;
      const items = reference.items.map((item) => (item.id === event.itemId ? { ...item, isSpecial: event.on } : item));
      return { ...state, reference: { ...reference, items } };
    }
    case 'customerFound':
      return { ...state, record: event.record };
    case 'payModeChosen':
      return takesChanges(state.draft) ? { ...state, payMode: event.mode } : state;
    case 'redeemToggled': {
      if (!state.record || !takesChanges(state.draft)) return state;
      return { ...state, redeemFor: state.redeemFor === state.record.id ? null : state.record.id };
    }
    case 'busySet':
      return { ...state, busy: event.busy };
    case 'dialogOpened':
      if (event.dialog && !takesChanges(state.draft) && !kDialogsOfClosed.has(event.dialog.kind)) return state;
      return { ...state, dialog: event.dialog };
    case 'dialogClosed':
      return state.dialog?.kind === event.kind ? { ...state, dialog: null } : state;
    case 'chipsLoaded':
      return { ...state, chips: event.chips };
    default: {
      const draft = draftReducer(state.draft, event);
      return draft === state.draft ? state : { ...state, draft };
    }
  }
}

export function screenReducer(state: BillingState, { event, now }: ScreenAction): BillingState {
  const next = apply(state, event);
  return kSubtotalEvents.has(event.type) ? withCouponMinimum(withOffer(next, now)) : next;
}
