/*
 * Holds every configuration.ini setting in one object and exposes the settings through a table of
 * pure virtual getters, plus one setter and the load error. IConfiguration fixes that table.
 * Configuration stores the values as public members, zero-initialised so that an object that was
 * never loaded reads as zeros, false and empty strings, and answers each getter inline from a
 * single member. A caller holding only an IConfiguration pointer reaches just the getters,
 * setBulkBaudRate and getLoadError. The getter order and the member order are independent of each
 * other, so each can be kept stable without touching the other.
 */
#pragma once

#include <string>

namespace vantorix_sdk {

// Read access to every setting of configuration.ini. The application is built against this
// slot order, so new operations go at the end. Not exported: clients only call through the table.
class IConfiguration {
 public:
  // Slots follow the declaration order here, not the member order of Configuration. For example,
  // getPixelFormat is the fourth slot, while pixelFormat is declared after bulkParity below.
  virtual const char* getPath() const = 0;
  virtual const char* getReservedString() const = 0;
  virtual const char* getTestPattern() const = 0;
  virtual const char* getPixelFormat() const = 0;
  virtual const char* getAcquisitionMode() const = 0;
  virtual const char* getBulkSelector() const = 0;
  virtual const char* getBulkMode() const = 0;
  // Returns the value from the last load or from the last setBulkBaudRate, whichever came later.
  virtual int getBulkBaudRate() const = 0;
  virtual const char* getBulkNumOfStopBits() const = 0;
  virtual const char* getBulkParity() const = 0;
  virtual const char* getNUCOffset() const = 0;
  virtual const char* getNUCgain() const = 0;
  virtual const char* getBPRTable() const = 0;
  virtual const char* getPortType() const = 0;
  virtual const char* getUartName() const = 0;
  virtual double getGammaDefault() const = 0;
  virtual double getClheDefault() const = 0;
  virtual double getSharpeningDefault() const = 0;
  // These four getters are declared GSK, GFID, TINT, GMS, while their members are declared TINT,
  // GSK, GFID, GMS. Reordering either list to match the other would shift the table or the layout.
  virtual int getGSKDefault() const = 0;
  virtual int getGFIDDefault() const = 0;
  virtual int getTINTDefault() const = 0;
  virtual int getGMSDefault() const = 0;
  virtual bool getBPRControlD() const = 0;
  virtual bool getGainControlD() const = 0;
  virtual bool getOffsetControlD() const = 0;
  virtual double getRoiX1Default() const = 0;
  virtual double getRoiY1Default() const = 0;
  virtual double getRoiX2Default() const = 0;
  virtual double getRoiY2Default() const = 0;
  virtual unsigned char getContrastTypeDefault() const = 0;
  virtual unsigned char getLutColor() const = 0;
  virtual bool getPolarityDefault() const = 0;
  // The one single-precision value in the table, matching the float member zoomFactorD.
  virtual float getZoomFactorD() const = 0;
  virtual unsigned char getZoomMethodD() const = 0;
  virtual unsigned int getZoomXCenterD() const = 0;
  virtual unsigned int getZoomYCenterD() const = 0;
  virtual unsigned int getZoomXres() const = 0;
  virtual unsigned int getZoomYres() const = 0;
  virtual bool getFlipH() const = 0;
  virtual bool getFlipV() const = 0;
  virtual bool getVignettingCor() const = 0;
  virtual bool getColumnCor() const = 0;
  virtual unsigned char getFrameRate() const = 0;
  virtual unsigned char getEdgeFilter() const = 0;
  virtual unsigned int getEdgeGain() const = 0;
  virtual unsigned int getEdgeTH1() const = 0;
  virtual unsigned int getEdgeTH2() const = 0;
  virtual unsigned char getVideoOutput() const = 0;
  virtual bool getSDIOutput() const = 0;
  virtual bool getParaOutput() const = 0;
  virtual bool getMIPIOutput() const = 0;
  virtual bool getTestPatternD() const = 0;
  virtual bool getRoi0ExcEnable() const = 0;
  // The getters run X1, Y1, X2, Y2, but the members run X1, X2, Y1, Y2. The same holds for both
  // roi1 rectangles, so each getter must name its member, not its position.
  virtual double getRoi0ExcX1D() const = 0;
  virtual double getRoi0ExcY1D() const = 0;
  virtual double getRoi0ExcX2D() const = 0;
  virtual double getRoi0ExcY2D() const = 0;
  virtual bool getRoi1IncEnable() const = 0;
  virtual double getRoi1IncX1D() const = 0;
  virtual double getRoi1IncY1D() const = 0;
  virtual double getRoi1IncX2D() const = 0;
  virtual double getRoi1IncY2D() const = 0;
  virtual bool getRoi1ExcEnable() const = 0;
  virtual double getRoi1ExcX1D() const = 0;
  virtual double getRoi1ExcY1D() const = 0;
  virtual double getRoi1ExcX2D() const = 0;
  virtual double getRoi1ExcY2D() const = 0;
  virtual unsigned char getTemporalFilter() const = 0;
  virtual unsigned char getBlackAhcLim() const = 0;
  virtual unsigned char getWhiteAhcLim() const = 0;
  virtual bool getExpertTabEnable() const = 0;
  // Kept in memory; the next save writes it.
  virtual void setBulkBaudRate(int baudRate) = 0;
  // Empty when the last load read every key; else one line naming the file, the key or line
  // and the reason it stopped.
  virtual const char* getLoadError() const = 0;

 protected:
  // No slot for a destructor: the object is only ever deleted through its own type.
  IConfiguration() = default;
  // Copy and assignment are protected too, so code holding the interface cannot copy it and slice
  // off Configuration's members. Configuration itself stays copyable, since its defaulted copies
  // can call these.
  IConfiguration(const IConfiguration&) = default;
  IConfiguration& operator=(const IConfiguration&) = default;
  // Because it is protected, a delete through an IConfiguration pointer does not compile, rather
  // than running without destroying Configuration's strings.
  ~IConfiguration() = default;
};

// Every setting of configuration.ini, one member per key. The application reads and writes some
// members directly, so the member order and types are part of the interface: append only.
// Getters are inline because the class is not exported.
class Configuration final : public IConfiguration {
 public:
  // IConfiguration has no getter for these four, nor for any member down to bulkBaudRateFactor
  // except zoomXres and zoomYres. They are reached only through Configuration itself.
  int nbLignes{};
  int nbColonnes{};
  int offsetX{};
  int offsetY{};
  int GSK{};  // microvolts; the value last known to be in a camera: the last one to store it
  int GMS{};
  int GFID{};  // microvolts
  int TINT{};
  // An int, separate from the bool members FlipH and FlipV further down; getFlipH and getFlipV
  // return those bools, never these.
  int FLIPH{};  // 0 or 1
  int FLIPV{};  // 0 or 1

  int FREQ{};
  // Limits for the camera values above. Nothing in this class clamps GSK, GFID, TINT or GMS to
  // them; any checking is left to the code that uses both.
  int minGSK{};
  int maxGSK{};
  int minGFID{};
  int maxGFID{};
  int minTINT{};
  int maxTINT{};
  int minGMS{};
  int maxGMS{};

  int nbFramesNuc{};
  int windowSize{};
  int thresholdWindow{};
  int minDDL{};
  int maxDDL{};
  int thresholdOutOfNoise{};
  int bulkBaudRateFactor{};

  // These six do have getters. Their slots near the end of the table have nothing to do with where
  // they are declared here.
  bool SDIOutput{};
  bool ParaOutput{};
  bool MIPIOutput{};
  unsigned char lutColor{};
  unsigned int zoomXres{};
  unsigned int zoomYres{};

  // getPath hands out this string's c_str().
  std::string path;
  std::string reservedString;  // no key
  std::string testPattern;
  std::string acquisitionMode;
  std::string bulkSelector;
  std::string bulkMode;
  // The one value member that IConfiguration can write, through setBulkBaudRate. It is an int
  // placed among the strings, and its offset is fixed like every other.
  int bulkBaudRate{};
  std::string bulkNumOfStopBits;
  std::string bulkParity;
  std::string pixelFormat;
  std::string NUCOffset;
  std::string NUCgain;
  std::string BPRTable;
  std::string portType;
  std::string uartName;

  double gammaDefault{};
  double clheDefault{};
  double sharpeningDefault{};
  // Returned by getContrastTypeDefault. Having no key, it stays zero unless code assigns it.
  unsigned char contrastTypeDefault{};  // no key
  // No getter, so only code that sees Configuration can read or change it.
  unsigned char contrastType{};         // no key: the camera's current contrast type

  int TINTDefault{};
  int GSKDefault{};
  int GFIDDefault{};
  int GMSDefault{};
  bool BPRControlD{};
  bool gainControlD{};
  bool offsetControlD{};

  double roiX1Default{};
  double roiY1Default{};
  double roiX2Default{};
  double roiY2Default{};
  // Single precision, to match getZoomFactorD.
  float zoomFactorD{};
  unsigned char zoomMethodD{};
  unsigned int zoomXCenterD{};
  unsigned int zoomYCenterD{};

  bool polarityDefault{};
  // Distinct from the int FLIPH above; the two can disagree.
  bool FlipH{};
  bool FlipV{};
  bool VignettingCor{};
  bool ColumnCor{};
  unsigned char FrameRate{};
  unsigned char EdgeFilter{};
  unsigned int EdgeGain{};
  unsigned int EdgeTH1{};
  unsigned int EdgeTH2{};
  unsigned char VideoOutput{};
  bool TestPatternD{};
  bool expertTabEnable{};
  bool roi0ExcEnable{};
  bool roi1IncEnable{};
  bool roi1ExcEnable{};

  double roi0ExcX1D{};
  double roi0ExcX2D{};
  double roi0ExcY1D{};
  double roi0ExcY2D{};
  double roi1IncX1D{};
  double roi1IncX2D{};
  double roi1IncY1D{};
  double roi1IncY2D{};
  double roi1ExcX1D{};
  double roi1ExcX2D{};
  double roi1ExcY1D{};
  double roi1ExcY2D{};

  // Small counts kept as unsigned char, so a value above 255 cannot be held.
  unsigned char temporalFilter{};
  unsigned char blackAhcLim{};
  unsigned char whiteAhcLim{};

  std::string loadError;  // no key: see getLoadError

  // Each string getter returns a pointer into its member. The pointer stays valid while the object
  // lives and that string is not reassigned, so a caller keeping the text past a reload should
  // copy it.
  const char* getPath() const override { return path.c_str(); }
  const char* getReservedString() const override { return reservedString.c_str(); }
  const char* getTestPattern() const override { return testPattern.c_str(); }
  const char* getPixelFormat() const override { return pixelFormat.c_str(); }
  const char* getAcquisitionMode() const override { return acquisitionMode.c_str(); }
  const char* getBulkSelector() const override { return bulkSelector.c_str(); }
  const char* getBulkMode() const override { return bulkMode.c_str(); }
  int getBulkBaudRate() const override { return bulkBaudRate; }
  const char* getBulkNumOfStopBits() const override { return bulkNumOfStopBits.c_str(); }
  const char* getBulkParity() const override { return bulkParity.c_str(); }
  const char* getNUCOffset() const override { return NUCOffset.c_str(); }
  const char* getNUCgain() const override { return NUCgain.c_str(); }
  const char* getBPRTable() const override { return BPRTable.c_str(); }
  const char* getPortType() const override { return portType.c_str(); }
  const char* getUartName() const override { return uartName.c_str(); }
  double getGammaDefault() const override { return gammaDefault; }
  double getClheDefault() const override { return clheDefault; }
  double getSharpeningDefault() const override { return sharpeningDefault; }
  int getGSKDefault() const override { return GSKDefault; }
  int getGFIDDefault() const override { return GFIDDefault; }
  int getTINTDefault() const override { return TINTDefault; }
  int getGMSDefault() const override { return GMSDefault; }
  bool getBPRControlD() const override { return BPRControlD; }
  bool getGainControlD() const override { return gainControlD; }
  bool getOffsetControlD() const override { return offsetControlD; }
  double getRoiX1Default() const override { return roiX1Default; }
  double getRoiY1Default() const override { return roiY1Default; }
  double getRoiX2Default() const override { return roiX2Default; }
  double getRoiY2Default() const override { return roiY2Default; }
  unsigned char getContrastTypeDefault() const override { return contrastTypeDefault; }
  unsigned char getLutColor() const override { return lutColor; }
  bool getPolarityDefault() const override { return polarityDefault; }
  float getZoomFactorD() const override { return zoomFactorD; }
  unsigned char getZoomMethodD() const override { return zoomMethodD; }
  unsigned int getZoomXCenterD() const override { return zoomXCenterD; }
  unsigned int getZoomYCenterD() const override { return zoomYCenterD; }
  unsigned int getZoomXres() const override { return zoomXres; }
  unsigned int getZoomYres() const override { return zoomYres; }
  bool getFlipH() const override { return FlipH; }
  bool getFlipV() const override { return FlipV; }
  bool getVignettingCor() const override { return VignettingCor; }
  bool getColumnCor() const override { return ColumnCor; }
  unsigned char getFrameRate() const override { return FrameRate; }
  unsigned char getEdgeFilter() const override { return EdgeFilter; }
  unsigned int getEdgeGain() const override { return EdgeGain; }
  unsigned int getEdgeTH1() const override { return EdgeTH1; }
  unsigned int getEdgeTH2() const override { return EdgeTH2; }
  unsigned char getVideoOutput() const override { return VideoOutput; }
  bool getSDIOutput() const override { return SDIOutput; }
  bool getParaOutput() const override { return ParaOutput; }
  bool getMIPIOutput() const override { return MIPIOutput; }
  bool getTestPatternD() const override { return TestPatternD; }
  bool getRoi0ExcEnable() const override { return roi0ExcEnable; }
  double getRoi0ExcX1D() const override { return roi0ExcX1D; }
  double getRoi0ExcY1D() const override { return roi0ExcY1D; }
  double getRoi0ExcX2D() const override { return roi0ExcX2D; }
  double getRoi0ExcY2D() const override { return roi0ExcY2D; }
  bool getRoi1IncEnable() const override { return roi1IncEnable; }
  double getRoi1IncX1D() const override { return roi1IncX1D; }
  double getRoi1IncY1D() const override { return roi1IncY1D; }
  double getRoi1IncX2D() const override { return roi1IncX2D; }
  double getRoi1IncY2D() const override { return roi1IncY2D; }
  bool getRoi1ExcEnable() const override { return roi1ExcEnable; }
  double getRoi1ExcX1D() const override { return roi1ExcX1D; }
  double getRoi1ExcY1D() const override { return roi1ExcY1D; }
  double getRoi1ExcX2D() const override { return roi1ExcX2D; }
  double getRoi1ExcY2D() const override { return roi1ExcY2D; }
  unsigned char getTemporalFilter() const override { return temporalFilter; }
  unsigned char getBlackAhcLim() const override { return blackAhcLim; }
  unsigned char getWhiteAhcLim() const override { return whiteAhcLim; }
  bool getExpertTabEnable() const override { return expertTabEnable; }
  // Stores whatever int it is given, with no check: 0 or a negative rate is kept as is.
  void setBulkBaudRate(int baudRate) override { bulkBaudRate = baudRate; }
  const char* getLoadError() const override { return loadError.c_str(); }
};

}  // namespace vantorix_sdk
