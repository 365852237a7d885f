import type { Dictionary } from '../translate';

/** First steps: the first login and setting up the restaurant. */
export const setup: Dictionary = {
  'First time? See README for the default owner PIN, then change it in {staff}.':
    'पहिल्यांदाच? मालकाचा सुरुवातीचा PIN README मध्ये पाहा, मग तो {staff} मध्ये बदला.',
};
