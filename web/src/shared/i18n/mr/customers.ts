import type { Dictionary } from '../translate';

/** Customers, credit dues, loyalty points and the notes sent to customers. */
export const customers: Dictionary = {
  'Credit dues': 'उधारी बाकी',
  'Search name or mobile…': 'नाव किंवा मोबाइल शोधा…',
  'Add customer': 'ग्राहक जोडा',
  Visits: 'भेटी',
  Spent: 'खर्च केले',
  'Last visit': 'शेवटची भेट',
  'No customers yet. They are added automatically when you enter a mobile number on a bill.':
    'अजून ग्राहक नाहीत. बिलावर मोबाइल नंबर टाकला की ग्राहक आपोआप जोडले जातात.',
  WhatsApp: 'WhatsApp',
  'WhatsApp {name}': '{name} ला WhatsApp करा',
  'Total outstanding:': 'एकूण येणे बाकी:',
  'Bill total': 'बिलाची एकूण रक्कम',
  'No pending credit bills': 'उधारीचे कोणतेही बिल बाकी नाही',
  'and {count} more customers: search by name or mobile to find them':
    'आणखी {count} ग्राहक आहेत: त्यांना शोधण्यासाठी नाव किंवा मोबाइल टाका',
  Receive: 'रक्कम घ्या',
  'Receive {bill}': 'बिल {bill} ची रक्कम घ्या',
  'Payment received': 'रक्कम मिळाली',
  'Receive payment': 'रक्कम घ्या',
  'Receive {amount}': '{amount} घ्या',
  due: 'बाकी',
  'Customer saved': 'ग्राहक जतन केला',
  'New customer': 'नवा ग्राहक',
  Notes: 'नोंदी',
  'e.g. likes less spicy, birthday 12 Mar': 'उदा. कमी तिखट आवडते, वाढदिवस 12 मार्च',
  'WhatsApp message': 'WhatsApp संदेश',
  'Opens WhatsApp on this computer with the message typed in. Press Send there.':
    'या संगणकावर WhatsApp संदेश लिहून उघडेल. तिथे Send दाबा.',
  'Open WhatsApp': 'WhatsApp उघडा',
  'Points history': 'पॉइंट्सचा इतिहास',
  'Order history': 'ऑर्डरचा इतिहास',
  Earned: 'मिळवले',
  Redeemed: 'वापरले',
  Adjusted: 'दुरुस्त केले',
  'Points updated': 'पॉइंट्स अद्ययावत केले',
  'Adjust points': 'पॉइंट्स दुरुस्त करा',
  'Current balance: {n}': 'सध्याची शिल्लक: {n}',
  'Add or remove': 'वाढवा किंवा कमी करा',
  'Add points': 'पॉइंट्स वाढवा',
  'Remove points': 'पॉइंट्स कमी करा',
  'e.g. welcome bonus': 'उदा. स्वागत बोनस',
  'New balance: {n}': 'नवी शिल्लक: {n}',
  'Thank you': 'धन्यवाद',
  'Birthday wish': 'वाढदिवसाच्या शुभेच्छा',
  'We miss you': 'तुमची आठवण येते',
  'Points reminder': 'पॉइंट्सची आठवण',
  Offer: 'ऑफर',
  'Hi {name}, thank you for dining at {restaurant}! We hope you enjoyed your meal. {review}':
    'नमस्कार {name}, {restaurant} मध्ये जेवल्याबद्दल धन्यवाद! जेवण आवडले असेल अशी आशा आहे. {review}',
  'Happy Birthday {name}! 🎂 Celebrate with us at {restaurant} — a special treat is waiting for you this week.':
    'वाढदिवसाच्या हार्दिक शुभेच्छा {name}! 🎂 {restaurant} मध्ये आमच्यासोबत साजरा करा — या आठवड्यात तुमच्यासाठी खास मेजवानी वाट पाहत आहे.',
  "Hi {name}, it's been a while! We miss you at {restaurant}. Come back this week for something special. 😊":
    'नमस्कार {name}, बरेच दिवस झाले! {restaurant} मध्ये तुमची आठवण येते. या आठवड्यात नक्की या, काहीतरी खास तुमची वाट पाहत आहे. 😊',
  'Hi {name}, you have {points} loyalty {points|point|points} at {restaurant}. Use {points|it|them} on your next visit!':
    'नमस्कार {name}, {restaurant} मध्ये तुमचे {points} लॉयल्टी {points|पॉइंट जमा आहे|पॉइंट्स जमा आहेत}. पुढच्या भेटीत {points|तो|ते} नक्की वापरा!',
  'Hi {name}, this weekend at {restaurant}: ': 'नमस्कार {name}, या शनिवार-रविवारी {restaurant} मध्ये: ',
  there: 'मित्रा',
  'our restaurant': 'आमच्या रेस्टॉरंट',
  'Please rate us: ': 'कृपया आम्हाला रेटिंग द्या: ',
};
