import { describe, expect, it } from 'vitest';
import { couponValid } from '../../shared/offers';
import {
  checkOffer,
  dayNumbers,
  groupRule,
  groupToSave,
  offerDraft,
  optionDraft,
  optionToSave,
  toggleDay,
  type OfferDraft,
} from './offers';

const draft = (over: Partial<OfferDraft> = {}): OfferDraft => ({ ...offerDraft(), code: 'WELCOME10', ...over });

// 15 June 2024 is a Saturday (day 6).
const at = (date: string, time: string) => new Date(`${date}T${time}:00`);

describe('the offer dialog', () => {
  it('saves only offers that the counter applies at some moment, and says why it refuses the others', () => {
    const saved: Array<{ name: string; over: Partial<OfferDraft>; appliesAt: Date; sent?: Record<string, unknown> }> = [
      {
        name: 'a coupon in lower case with a minimum bill',
        over: { code: '  welcome10 ', value: '10', minBill: '250.5' },
        appliesAt: at('2024-06-15', '12:00'),
        sent: { code: 'WELCOME10', value: 10, minBill: 25050, autoApply: 0, active: 1, kind: 'percent' },
      },
      { name: 'a full 100% off', over: { value: '100' }, appliesAt: at('2024-06-15', '12:00'), sent: { value: 100 } },
      { name: 'a flat amount above 100 rupees', over: { kind: 'flat', value: '150' }, appliesAt: at('2024-06-15', '12:00') },
      {
        name: 'a happy hour from 5 to 7 on Saturdays',
        over: { autoApply: true, startTime: '17:00', endTime: '19:00', days: '6' },
        appliesAt: at('2024-06-15', '18:30'),
        sent: { autoApply: 1, startTime: '17:00', endTime: '19:00', days: '6' },
      },
      { name: 'the late half of a night offer', over: { startTime: '22:00', endTime: '23:59' }, appliesAt: at('2024-06-15', '23:59') },
      { name: 'the early half of a night offer', over: { startTime: '00:00', endTime: '02:00' }, appliesAt: at('2024-06-16', '00:30') },
      { name: 'one day only', over: { validFrom: '2024-06-15', validTo: '2024-06-15' }, appliesAt: at('2024-06-15', '09:00') },
    ];
    for (const { name, over, appliesAt, sent } of saved) {
      const check = checkOffer(draft(over));
      if (!('row' in check)) throw new Error(`${name}: refused with ${check.problem}`);
      if (sent) expect(check.row, name).toMatchObject(sent);
      expect(couponValid({ id: 1, ...check.row }, 1_000_000, appliesAt), name).toBe(true);
    }

    const refused: Array<[string, Partial<OfferDraft>, string | null]> = [
      ['an empty code', { code: '   ' }, null],
      ['an empty value', { value: '' }, null],
      ['a value of 0', { value: '0' }, 'The value must be a number above 0.'],
      ['a negative value', { value: '-5' }, 'The value must be a number above 0.'],
      ['a word as the value', { value: 'ten' }, 'The value must be a number above 0.'],
      ['more than 100 per cent', { value: '100.5' }, 'A discount cannot be more than 100%.'],
      ['a negative minimum bill', { minBill: '-100' }, 'The minimum bill must be an amount of 0 or more.'],
      ['only a start time', { startTime: '17:00' }, 'Give both times, or leave both empty for all day.'],
      ['only an end time', { endTime: '19:00' }, 'Give both times, or leave both empty for all day.'],
      [
        'a window past midnight',
        { startTime: '22:00', endTime: '02:00' },
        'The end time must be after the start time. For hours past midnight, save two offers: one till 23:59 and one from 00:00.',
      ],
      [
        'a window that ends as it starts',
        { startTime: '18:00', endTime: '18:00' },
        'The end time must be after the start time. For hours past midnight, save two offers: one till 23:59 and one from 00:00.',
      ],
      ['dates the wrong way round', { validFrom: '2024-06-20', validTo: '2024-06-10' }, 'The offer ends before it starts: check the dates.'],
    ];
    for (const [name, over, problem] of refused) expect(checkOffer(draft(over)), name).toEqual({ problem });
  });

  it('starts a new offer as a 10% coupon for any bill, switched on', () => {
    expect(offerDraft()).toEqual({
      code: '',
      kind: 'percent',
      value: '10',
      minBill: '',
      autoApply: false,
      startTime: '',
      endTime: '',
      days: '',
      validFrom: '',
      validTo: '',
      active: true,
    });
  });
});

describe('the week days of an offer', () => {
  it('keeps the pressed days ascending, Monday 1 to Sunday 7', () => {
    const cases: Array<[string, number[], string]> = [
      ['Sunday, then Monday, then Wednesday', [7, 1, 3], '1,3,7'],
      ['a day pressed twice is off again', [5, 2, 5], '2'],
      ['every day pressed', [7, 6, 5, 4, 3, 2, 1], '1,2,3,4,5,6,7'],
    ];
    for (const [name, presses, want] of cases) expect(presses.reduce(toggleDay, ''), name).toBe(want);
  });

  it('reads a stored list with blanks and drops what is not a day', () => {
    expect(dayNumbers(' 3, 1 ,9,x,7')).toEqual([3, 1, 7]);
    expect(toggleDay('7, 1', 3)).toBe('1,3,7');
    expect(dayNumbers('')).toEqual([]);
    expect(dayNumbers('[1, 3, "7"]')).toEqual([1, 3, 7]);
    expect(toggleDay('[1,7]', 3)).toBe('1,3,7');
  });
});

describe('add-on groups and options', () => {
  it('reads a group rule', () => {
    const cases: Array<[number | string | null, number | string | null, string[]]> = [
      [0, 0, ['optional']],
      [1, 0, ['min 1']],
      [0, 3, ['optional', 'max 3']],
      ['1', '2', ['min 1', 'max 2']],
      [null, null, ['optional']],
    ];
    for (const [minSelect, maxSelect, want] of cases) {
      expect(groupRule({ id: 1, name: 'Extras', minSelect, maxSelect }).map((part) => part.text.replace('{n}', String(part.values?.n)))).toEqual(want);
    }
  });

  it('stores a group with counts of 0 or more, empty counting as 0', () => {
    expect(groupToSave({ name: ' Extras ', minSelect: '', maxSelect: '2' })).toEqual({ name: 'Extras', minSelect: 0, maxSelect: 2 });
    expect(groupToSave({ id: 4, name: 'Bread', minSelect: '1', maxSelect: '1' })).toEqual({ id: 4, name: 'Bread', minSelect: 1, maxSelect: 1 });
    for (const bad of [{ name: ' ' }, { minSelect: '-1' }, { maxSelect: '1.5' }]) {
      expect(groupToSave({ name: 'Extras', minSelect: '0', maxSelect: '0', ...bad }), JSON.stringify(bad)).toBeNull();
    }
  });

  it('stores a new option in stock at position 0, priced in paise', () => {
    const option = { ...optionDraft(3), name: ' Extra Cheese ', price: '30.5' };
    expect(optionToSave(option)).toEqual({ groupId: 3, name: 'Extra Cheese', price: 3050, available: 1, sort: 0 });
    const stored = optionDraft(3, { id: 8, groupId: 3, name: 'Butter', price: 2000, sort: 4, available: 0 });
    expect(stored).toMatchObject({ id: 8, price: '20', available: false, sort: 4 });
    expect(optionToSave({ ...option, price: '-1' })).toBeNull();
    expect(optionToSave({ ...option, name: '' })).toBeNull();
  });
});
