import type { Dictionary } from '../translate';

/** Shifts, attendance and the day's running. */
export const operations: Dictionary = {
  'on shift since {time}': '{time} पासून शिफ्टवर',
  'not clocked in': 'हजेरी लावलेली नाही',
  'Start my shift': 'माझी शिफ्ट सुरू करा',
  'End my shift': 'माझी शिफ्ट संपवा',
  'Shift started, {name}': 'शिफ्ट सुरू झाली, {name}',
  'Shift ended. See you next time!': 'शिफ्ट संपली. पुन्हा भेटू!',
};
