#pragma once
// Every reading, decoded from the raw blocks at the moment it is shown or
// logged. Pure functions: a block in, a number or a text out.
#include <string>

#include "data/data_blocks.h"

int TimeCounterSeconds(const DataBlocks& b);
int EngineSpeed(const DataBlocks& b, bool filtered);  // RPM
int RoadSpeed(const DataBlocks& b, bool filtered);    // MPH
int DesiredIdle(const DataBlocks& b);
double RpmVariation(const DataBlocks& b);   // percent
int ThrottlePosition(const DataBlocks& b);  // percent
int SparkAdvance(const DataBlocks& b);
int KnockRetard(const DataBlocks& b);
int KnockCount(const DataBlocks& b);
int WaterTemperature(const DataBlocks& b);  // degrees F
int TransmissionTemperature(const DataBlocks& b);
int Airflow(const DataBlocks& b);  // grams per second
int LeftO2(const DataBlocks& b);   // mV
int RightO2(const DataBlocks& b);
int LeftO2Blm(const DataBlocks& b);
int RightO2Blm(const DataBlocks& b);
int LeftO2Del(const DataBlocks& b);
int RightO2Del(const DataBlocks& b);
double BatteryVoltage(const DataBlocks& b);
int LeftInjector(const DataBlocks& b);
int RightInjector(const DataBlocks& b);
int ManifoldPressure(const DataBlocks& b);  // kPa
int AirFuelRatio(const DataBlocks& b);

// The states behind the status texts, as numbers.
bool ClosedLoop(const DataBlocks& b);
bool LearnEnabled(const DataBlocks& b);
bool PerformanceMode(const DataBlocks& b);
bool TccBrakeSwitch(const DataBlocks& b);
bool SparkRetardInput(const DataBlocks& b);
bool PowerEnrichment(const DataBlocks& b);
bool KickdownPattern(const DataBlocks& b);
bool InjectorFault(const DataBlocks& b);
int TransModeCode(const DataBlocks& b);
int FanState(const DataBlocks& b);       // 0 none, 1 fan 1, 2 fan 2, 3 both
int GearRangeCode(const DataBlocks& b);  // as the controller codes it: 0 3rd, 1 4th, 2 2nd, 3 1st
int SelectorBit(const DataBlocks& b);    // the selector bit the panel shows, 0 for none

// Status texts, drawn with their trailing blanks.
const char* LoopText(const DataBlocks& b);
const char* LearnText(const DataBlocks& b);
const char* TransModeInputText(const DataBlocks& b);
const char* TccBrakeText(const DataBlocks& b);
const char* SparkRetardText(const DataBlocks& b);
const char* PowerEnrichmentText(const DataBlocks& b);
const char* KickdownText(const DataBlocks& b);
const char* InjectorFaultText(const DataBlocks& b);
std::string TransModeCodeText(const DataBlocks& b);
const char* FansText(const DataBlocks& b);
const char* GearRangeText(const DataBlocks& b);
const char* SelectorPanelText(const DataBlocks& b);
const char* SelectorRunLogText(const DataBlocks& b);

// "VIN: ", bytes 0-16, a space, bytes 21-36, ";": 40 characters, taken as
// they stand, so a zero byte among them ends the text where it is drawn.
std::string IdentificationLine(const DataBlocks& b);
