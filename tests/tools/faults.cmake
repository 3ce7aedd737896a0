# Faults the game meets as shipped: analytics queue files that refuse writes (locked by another
# process, immutable) or are damaged, and a collector that answers badly. The full disk is in tarn-level-write.cmake.
if(TARGET tarn AND TARGET tarn_desktop AND TARGET tarn-devserver)
  set(_faults ${CMAKE_CURRENT_SOURCE_DIR}/tools/faults)
  foreach(mode locked immutable)
    string(SUBSTRING ${mode} 0 1 _first)
    string(TOUPPER ${_first} _first)
    string(SUBSTRING ${mode} 1 -1 _rest)
    add_test(NAME tarn.faults.queue${_first}${_rest}
      COMMAND sh ${_faults}/queue_refuses.sh $<TARGET_FILE:tarn> $<TARGET_FILE:tarn-devserver>
        ${CMAKE_CURRENT_BINARY_DIR}/faults-queue-${mode} ${mode})
    set_tests_properties(tarn.faults.queue${_first}${_rest} PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
  endforeach()
  add_test(NAME tarn.faults.queueDamaged
    COMMAND sh ${_faults}/queue_damaged.sh $<TARGET_FILE:tarn> $<TARGET_FILE:tarn-devserver>
      ${CMAKE_CURRENT_BINARY_DIR}/faults-queue-damaged)
  set_tests_properties(tarn.faults.queueDamaged PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
  # Garbage, 4 GB of a cut acknowledgement, 1 MB of '[' (within the cap: a bounded parse off the
  # main thread), a dropped connection, a stall past the timeout. (One call each: a '[' in a list
  # would join its elements.)
  function(tarn_collector_fault name answer)
    add_test(NAME tarn.faults.collector.${name}
      COMMAND sh ${_faults}/collector_answers.sh $<TARGET_FILE:tarn> $<TARGET_FILE:tarn-devserver>
        ${CMAKE_CURRENT_BINARY_DIR}/faults-collector-${name} "${answer}")
    set_tests_properties(tarn.faults.collector.${name} PROPERTIES TIMEOUT 120)
  endfunction()
  tarn_collector_fault(garbage "garbage")
  tarn_collector_fault(huge "size:4294967296:{\"ack\":[")
  tarn_collector_fault(brackets "size:1000000:[")
  tarn_collector_fault(reset "reset")
  tarn_collector_fault(stall "delay:3")
endif()
