/*
 * Checks Observable's notification list using observers that append a one-letter name to a shared
 * journal, so the journal string shows who was called and in what order. The fixture wires three
 * recorders and one list around a single frame. notify() clears the journal, notifies with that
 * frame and returns the letters. The tests cover attaching duplicates, detaching absent or present
 * observers, clearing, the last-data pointer, an observer that detaches itself mid-notification,
 * and the other record types through the same template.
 */
#include "vantorix_sdk/observer.h"

#include <gtest/gtest.h>

#include <string>

#include "vantorix_sdk/records.h"

using namespace vantorix_sdk;

namespace {

// Appends its name to a shared journal on every notification.
template <typename T>
class Recorder : public IObserver<T> {
 public:
  // The journal is held by reference, so it must outlive the recorder; both the fixture and the
  // mixed-type test declare it first.
  Recorder(std::string& journal, char name) : _journal(journal), _name(name) {}
  // Besides adding its letter, it keeps the pointer it was handed, so tests can check that
  // observers receive the notifier's own object.
  void UpdateData(T* data) override {
    _journal += _name;
    _seen = data;
  }
  T* _seen = nullptr;

 private:
  std::string& _journal;
  char _name;
};

class ImageObservers : public ::testing::Test {
 protected:
  std::string journal;
  // Declared after journal, so the string is constructed before the recorders bind their
  // references to it.
  Recorder<ImageData> a{journal, 'A'}, b{journal, 'B'}, c{journal, 'C'};
  Observable<ImageData> list;
  ImageData frame;

  // Clearing first makes the returned letters cover only this one notification.
  std::string notify() {
    journal.clear();
    list.NotifyObservers(&frame);
    return journal;
  }
};

TEST_F(ImageObservers, AttachOrderWithoutDuplicates) {
  list.AttachObserver(&a);
  list.AttachObserver(&b);
  // Attaching a again is ignored: the expected ABC shows a duplicate neither repeats an observer
  // nor moves it to the end.
  list.AttachObserver(&a);
  list.AttachObserver(&c);
  list.AttachObserver(&b);
  EXPECT_EQ(notify(), "ABC");
  EXPECT_EQ(a._seen, &frame);
  EXPECT_EQ(c._seen, &frame);
}

TEST_F(ImageObservers, DetachKeepsTheOthersInOrder) {
  list.DetachObserver(&a);  // empty list
  EXPECT_EQ(notify(), "");

  list.AttachObserver(&a);
  list.AttachObserver(&b);
  list.AttachObserver(&c);
  list.DetachObserver(&b);
  EXPECT_EQ(notify(), "AC");

  list.DetachObserver(&b);  // no longer attached
  EXPECT_EQ(notify(), "AC");

  // A re-attached observer goes to the end, after C, not back to its old place.
  list.AttachObserver(&b);
  EXPECT_EQ(notify(), "ACB");
  list.DetachObserver(&a);
  list.DetachObserver(&b);
  EXPECT_EQ(notify(), "C");
}

TEST_F(ImageObservers, ClearedListCallsNobodyAndStaysUsable) {
  list.AttachObserver(&a);
  list.AttachObserver(&b);
  list.ClearObservers();
  EXPECT_EQ(notify(), "");
  // Clearing an already empty list is allowed, and afterwards the list takes new observers in
  // attach order.
  list.ClearObservers();
  list.AttachObserver(&c);
  list.AttachObserver(&a);
  EXPECT_EQ(notify(), "CA");
}

TEST_F(ImageObservers, LastDataFollowsEveryNotification) {
  // Nothing has been notified yet, so the last data is null; it is then set even when no observer
  // is attached.
  EXPECT_EQ(list.GetLastData(), nullptr);
  list.NotifyObservers(&frame);  // nobody attached
  EXPECT_EQ(list.GetLastData(), &frame);
  ImageData next;
  list.AttachObserver(&a);
  list.NotifyObservers(&next);
  EXPECT_EQ(list.GetLastData(), &next);
  EXPECT_EQ(a._seen, &next);
}

// Detaches itself while being notified; the next observer shifts into its place.
class SelfDetaching : public IObserver<ImageData> {
 public:
  explicit SelfDetaching(Observable<ImageData>& list) : _list(list) {}
  void UpdateData(ImageData*) override {
    ++_calls;
    _list.DetachObserver(this);
  }
  int _calls = 0;

 private:
  Observable<ImageData>& _list;
};

TEST_F(ImageObservers, DetachingFromInsideANotificationStaysInBounds) {
  SelfDetaching leaver(list);
  list.AttachObserver(&a);
  list.AttachObserver(&leaver);
  EXPECT_EQ(notify(), "A");  // the list shrank under the loop, which re-reads its length
  EXPECT_EQ(leaver._calls, 1);
  list.AttachObserver(&b);
  EXPECT_EQ(notify(), "AB");
  // Still 1: the leaver removed itself during the first notification and is not called again.
  EXPECT_EQ(leaver._calls, 1);
}

// The other published types go through the same template.
TEST(Observers, EveryPublishedTypeNotifies) {
  std::string journal;
  Recorder<HistogramData> histogram(journal, 'H');
  Recorder<CameraData> camera(journal, 'K');
  Recorder<CalibrationData> calibration(journal, 'C');
  Observable<HistogramData> histograms;
  Observable<CameraData> cameras;
  Observable<CalibrationData> calibrations;
  histograms.AttachObserver(&histogram);
  cameras.AttachObserver(&camera);
  calibrations.AttachObserver(&calibration);

  HistogramData h;
  CameraData k;
  // The arguments are stage, last action, frames remaining and frames total, so the observer later
  // reads 3 remaining frames.
  CalibrationData progress(NUC_Offset_Calibration, No_Action, 3, 10);
  histograms.NotifyObservers(&h);
  cameras.NotifyObservers(&k);
  calibrations.NotifyObservers(&progress);
  EXPECT_EQ(journal, "HKC");
  EXPECT_EQ(calibration._seen->_framesRemaining, 3);
  EXPECT_EQ(cameras.GetLastData(), &k);
}

}  // namespace
