import type { Dictionary } from '../translate';

/** Help from Lumvaro: live support, problem reports and the details for support. */
export const support: Dictionary = {
  'Help & support': 'मदत आणि सपोर्ट',
  'We can see your screen (or help on it) when you allow it.':
    'तुम्ही परवानगी दिल्यावरच आम्ही तुमची स्क्रीन पाहू शकतो (किंवा त्यावर मदत करू शकतो).',
  'Live support': 'थेट सपोर्ट',
  'Lumvaro support is waiting in a meeting. Join and share your screen.':
    'Lumvaro सपोर्ट मीटिंगमध्ये तुमची वाट पाहत आहे. मीटिंगमध्ये या आणि तुमची स्क्रीन शेअर करा.',
  'Join support meeting': 'सपोर्ट मीटिंगमध्ये सामील व्हा',
  "Call or WhatsApp Lumvaro. We'll set up a session, then press the button below.":
    'Lumvaro ला फोन किंवा WhatsApp करा. आम्ही सत्र सुरू करू, मग खालचे बटण दाबा.',
  'Check for support session': 'सपोर्ट सत्र आहे का ते पाहा',
  'Checking…': 'पाहत आहे…',
  "No support session yet. Call Lumvaro and we'll start one for you.":
    'अजून सपोर्ट सत्र सुरू झालेले नाही. Lumvaro ला फोन करा, आम्ही तुमच्यासाठी ते सुरू करू.',
  'WhatsApp Lumvaro': 'Lumvaro ला WhatsApp करा',
  'Report a problem': 'समस्या कळवा',
  'The app version and printer details below are attached. No bills or customer data are sent.':
    'ॲपची आवृत्ती आणि प्रिंटरची माहिती सोबत जोडली जाते. बिले किंवा ग्राहकांची माहिती पाठवली जात नाही.',
  'What went wrong?': 'काय बिघडले?',
  "e.g. The bill doesn't print on the kitchen printer since morning":
    'उदा. सकाळपासून किचन प्रिंटरवर बिल छापले जात नाही',
  'What is attached': 'सोबत काय जाते',
  'Send to Lumvaro': 'Lumvaro ला पाठवा',
  'Sending…': 'पाठवत आहे…',
  "Sent ✓ We'll look at it and get back to you.": 'पाठवले ✓ आम्ही ते पाहून तुम्हाला कळवू.',
  'Saved. It will be sent automatically when the internet is back.':
    'सेव्ह केले. इंटरनेट परत आल्यावर ते आपोआप पाठवले जाईल.',
  'Restaurant, app version, printer and last backup': 'रेस्टॉरंट, ॲपची आवृत्ती, प्रिंटर आणि शेवटचा बॅकअप',
  'Lumvaro support is ready to help you.': 'Lumvaro सपोर्ट तुमच्या मदतीसाठी तयार आहे.',
  Join: 'सामील व्हा',
};
