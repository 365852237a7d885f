// The rules of the customers screen: credit dues, loyalty corrections, the
// customer book as a file, and the WhatsApp notes to a customer.
import { csvMoney } from '../../shared/csv';
import type { Customer, Due } from '../../shared/records';
import { fillPlaceholders } from '../../shared/i18n/translate';

export function dueTotal(dues: readonly Pick<Due, 'due'>[]): number {
  return dues.reduce((sum, row) => sum + row.due, 0);
}

export const moveKinds: Readonly<Record<string, string>> = { earn: 'Earned', redeem: 'Redeemed', adjust: 'Adjusted' };

/** The change an adjustment makes: whole points, signed by the choice of add or remove; 0 when empty. */
export function pointsChange(sign: 1 | -1, typed: string): number {
  const value = Number(typed);
  if (typed.trim() === '' || !Number.isFinite(value)) return 0;
  return sign * Math.round(Math.abs(value));
}

/** An adjustment may be saved when it changes something and leaves no negative balance. */
export function canAdjust(balance: number, change: number): boolean {
  return change !== 0 && balance + change >= 0;
}

export const customersCsvHeader = ['Name', 'Mobile', 'Address', 'Visits', 'Spent', 'Due', 'Last visit'];

export function customersCsvRows(rows: readonly Customer[]): string[][] {
  return rows.map((c) => [c.name, c.phone, c.address, String(c.visits), csvMoney(c.spent), csvMoney(c.due), c.lastVisit ?? '']);
}

export const duesCsvHeader = ['Bill', 'Customer', 'Mobile', 'Total', 'Paid', 'Due', 'Date'];

export function duesCsvRows(rows: readonly Due[]): string[][] {
  return rows.map((d) => [
    d.billNo ?? '',
    d.customerName ?? '',
    d.customerPhone ?? '',
    csvMoney(d.total),
    csvMoney(d.creditPaid),
    csvMoney(d.due),
    d.settledAt ?? '',
  ]);
}

export type TemplateId = 'thanks' | 'birthday' | 'miss_you' | 'points' | 'offer';

/** Each note's chip label and English text; the text is translated before it is filled in. */
export const templates: ReadonlyArray<{ id: TemplateId; label: string; text: string }> = [
  {
    id: 'thanks',
    label: 'Thank you',
    text: 'Hi {name}, thank you for dining at {restaurant}! We hope you enjoyed your meal. {review}',
  },
  {
    id: 'birthday',
    label: 'Birthday wish',
    text: 'Happy Birthday {name}! 🎂 Celebrate with us at {restaurant} — a special treat is waiting for you this week.',
  },
  {
    id: 'miss_you',
    label: 'We miss you',
    text: "Hi {name}, it's been a while! We miss you at {restaurant}. Come back this week for something special. 😊",
  },
  { id: 'points', label: 'Points reminder', text: 'Hi {name}, you have {points} loyalty {points|point|points} at {restaurant}. Use {points|it|them} on your next visit!' },
  { id: 'offer', label: 'Offer', text: 'Hi {name}, this weekend at {restaurant}: ' },
];

/**
 * A note filled in for one customer. Every placeholder is filled in one pass,
 * so a name that itself holds "{points}" stays as typed.
 */
export function messageText(
  id: TemplateId,
  customer: Pick<Customer, 'name' | 'points'>,
  settings: Readonly<Record<string, string | undefined>>,
  t: (text: string) => string,
): string {
  const template = templates.find((entry) => entry.id === id) ?? templates[0];
  const review = (settings.review_url ?? '').trim();
  return fillPlaceholders(t(template.text), {
    name: customer.name.trim() || t('there'),
    restaurant: (settings.restaurant_name ?? '').trim() || t('our restaurant'),
    points: customer.points,
    review: review ? `${t('Please rate us: ')}${review}` : '',
  }).trim();
}
