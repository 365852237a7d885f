import { describe, expect, it } from 'vitest';
import { printerMode, printerPort } from './printing';

describe('bill printer connection', () => {
  it.each([
    [{ printer_type: 'usb', printer_name: ' EPSON ' }, 'usb'],
    [{ printer_type: 'usb', printer_name: '  ' }, 'dialog'],
    [{ printer_type: 'dialog', printer_host: '10.0.0.5' }, 'dialog'],
    [{ printer_type: 'lan', printer_host: '10.0.0.5' }, 'lan'],
    [{ printer_host: '10.0.0.5' }, 'lan'],
    [{ printer_type: 'other', printer_host: '10.0.0.5' }, 'lan'],
    [{ printer_type: 'lan', printer_host: ' ' }, 'dialog'],
    [{}, 'dialog'],
  ])('%j is %s', (settings, want) => {
    expect(printerMode(settings)).toBe(want);
  });

  it('falls back to port 9100 for an empty, zero or unreadable port', () => {
    expect(['', '0', 'abc', undefined, '-5', '9101'].map(printerPort)).toEqual([9100, 9100, 9100, 9100, 9100, 9101]);
  });
});
