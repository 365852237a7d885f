import { describe, expect, it } from 'vitest';
import { phoneTyped } from '../../shared/phone';
import { canAdjust, customersCsvRows, messageText, pointsChange, type TemplateId } from './customers';

const english = (text: string) => text;

describe('the WhatsApp notes to a customer', () => {
  const settings = { restaurant_name: 'Spice Route', review_url: '  https://g.page/r/spice  ' };

  it.each<[TemplateId, string]>([
    ['thanks', 'Hi Asha, thank you for dining at Spice Route! We hope you enjoyed your meal. Please rate us: https://g.page/r/spice'],
    ['points', 'Hi Asha, you have 120 loyalty points at Spice Route. Use them on your next visit!'],
    ['offer', 'Hi Asha, this weekend at Spice Route:'],
  ])('%s is filled in and trimmed', (id, text) => {
    expect(messageText(id, { name: ' Asha ', points: 120 }, settings, english)).toBe(text);
  });

  it('a customer without a name is "there", a restaurant without one is "our restaurant"', () => {
    expect(messageText('miss_you', { name: '', points: 0 }, {}, english)).toBe(
      "Hi there, it's been a while! We miss you at our restaurant. Come back this week for something special. 😊",
    );
  });

  it('without a review address the thank-you ends at the meal, with no blank after it', () => {
    for (const review_url of [undefined, '', '   ']) {
      expect(messageText('thanks', { name: 'Asha', points: 0 }, { restaurant_name: 'Spice Route', review_url }, english)).toBe(
        'Hi Asha, thank you for dining at Spice Route! We hope you enjoyed your meal.',
      );
    }
  });

  it('a name holding a placeholder stays as typed', () => {
    expect(messageText('points', { name: '{points}', points: 7 }, settings, english)).toBe(
      'Hi {points}, you have 7 loyalty points at Spice Route. Use them on your next visit!',
    );
  });

  it('the text is translated before it is filled in', () => {
    const marathi = (text: string) => (text.startsWith('Hi {name}, this weekend') ? 'नमस्कार {name}, {restaurant} मध्ये: ' : text === 'there' ? 'मित्रा' : text);
    expect(messageText('offer', { name: '', points: 0 }, settings, marathi)).toBe('नमस्कार मित्रा, Spice Route मध्ये:');
  });
});

describe('points and numbers typed', () => {
  it.each([
    [1, '50', 100, 50, true],
    [-1, '50', 100, -50, true],
    [-1, '101', 100, -101, false],
    [-1, '100', 100, -100, true],
    [1, '2.6', 0, 3, true],
    [1, '-5', 0, 5, true],
    [1, '', 10, 0, false],
    [1, '0.4', 10, 0, false],
  ] as const)('sign %s, typed %s on %s: change %s, saves %s', (sign, typed, balance, change, saves) => {
    expect(pointsChange(sign, typed)).toBe(change);
    expect(canAdjust(balance, pointsChange(sign, typed))).toBe(saves);
  });

  it('a mobile keeps only digits and "+"', () => {
    expect(phoneTyped('+91 98-220 (1234)x')).toBe('+91982201234');
  });

  it('the customer book file carries money as rupees with two decimals', () => {
    const row = { id: 1, phone: '9822012345', name: 'Asha', address: 'Pune', notes: '', createdAt: '', visits: 3, spent: 125050, lastVisit: null, due: 5, points: 0 };
    expect(customersCsvRows([row])).toEqual([['Asha', '9822012345', 'Pune', '3', '1250.50', '0.05', '']]);
  });
});
