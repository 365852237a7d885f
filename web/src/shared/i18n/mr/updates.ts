import type { Dictionary } from '../translate';

/** Updates of Lumvaro itself: the header's pill, the update dialog and screens, the settings card. */
export const updates: Dictionary = {
  Update: 'अपडेट',
  Updates: 'अपडेट',
  'Update now': 'आता अपडेट करा',
  'Update failed': 'अपडेट झाले नाही',
  'Update Lumvaro': 'Lumvaro अपडेट करा',
  'Updating…': 'अपडेट होत आहे…',
  Later: 'नंतर',
  'Lumvaro {version} is ready to install': 'Lumvaro {version} इन्स्टॉल करण्यासाठी तयार आहे',
  'You have {version}': 'तुमच्याकडे {version} आहे',
  'Takes about a minute. Bills, menu and settings stay as they are, and a backup is taken first. Best done when the restaurant is quiet.':
    'सुमारे एक मिनिट लागतो. बिले, मेनू आणि सेटिंग्ज जशीच्या तशी राहतात, आणि आधी बॅकअप घेतला जातो. रेस्टॉरंटमध्ये गर्दी नसताना करणे उत्तम.',
  'Updating Lumvaro to {version}': 'Lumvaro {version} वर अपडेट होत आहे',
  'Lumvaro restarts in {n} {n|second|seconds}. Bills, menu and settings stay as they are.':
    'Lumvaro {n} {n|सेकंदात|सेकंदांत} पुन्हा सुरू होईल. बिले, मेनू आणि सेटिंग्ज जशीच्या तशी राहतात.',
  'Not now (1 hour)': 'आता नको (1 तास)',
  'Lumvaro needs to update': 'Lumvaro अपडेट करणे आवश्यक आहे',
  'This version ({current}) has an important fix. Updating to {version} takes about a minute; bills, menu and settings stay as they are.':
    'या आवृत्तीसाठी ({current}) एक महत्त्वाची दुरुस्ती आली आहे. {version} वर अपडेट होण्यास सुमारे एक मिनिट लागतो; बिले, मेनू आणि सेटिंग्ज जशीच्या तशी राहतात.',
  'Continue for now': 'सध्या असेच चालू ठेवा',
  'Installing… Lumvaro will restart by itself.': 'इन्स्टॉल होत आहे… Lumvaro आपोआप पुन्हा सुरू होईल.',
  'Downloading… {n}%': 'डाउनलोड होत आहे… {n}%',
  'No backup could be taken, so nothing was installed: {error}': 'बॅकअप घेता आला नाही, म्हणून काहीही इन्स्टॉल केले नाही: {error}',
  'App version': 'ॲपची आवृत्ती',
  'Up to date · checked at {time}': 'नवीनतम आवृत्ती · {time} वाजता तपासले',
  'Updates are checked automatically when the internet is on.': 'इंटरनेट चालू असताना अपडेट आपोआप तपासले जातात.',
  'Check for updates': 'अपडेट तपासा',
  'No internet. Connect and try again.': 'इंटरनेट नाही. कनेक्ट करून पुन्हा प्रयत्न करा.',
  'Lumvaro is up to date': 'Lumvaro नवीनतम आवृत्तीवर आहे',
  'Install updates automatically': 'अपडेट आपोआप इन्स्टॉल करा',
  'Lumvaro requires this update; it installs at the next quiet moment.':
    'हे अपडेट Lumvaro साठी आवश्यक आहे; पुढच्या शांत वेळी ते इन्स्टॉल होईल.',
  'When no bill is open and nobody has used Lumvaro for 10 minutes. You get a 60-second warning and can postpone it.':
    'कोणतेही बिल उघडे नसताना आणि 10 मिनिटे कोणीही Lumvaro वापरले नसताना. 60 सेकंद आधी सूचना मिळते आणि तुम्ही ते पुढे ढकलू शकता.',
  'Updates install automatically when the restaurant is quiet': 'रेस्टॉरंटमध्ये शांतता असताना अपडेट आपोआप इन्स्टॉल होतील',
  'Updates install only when you click Update now': '"आता अपडेट करा" दाबल्यावरच अपडेट इन्स्टॉल होतील',
};
